#include "backend/wiring/helper_modes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "test_paths.h"

namespace brenvo {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;
using testing::StartsWith;

using Kind = RegistryKeyCleanOutcome::Kind;

const char* kApprovedRequest =
    R"({"Approved":{"approval":{"root":"Hklm64","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run","value_name":"Tool"},"enabled":false}})";

struct Recorder {
    std::vector<StartupOperation> startup_calls;
    std::vector<std::string> clean_calls;
    std::optional<std::string> startup_answer;
    std::vector<RegistryKeyCleanOutcome> clean_answers;

    HelperOperations ops() {
        return HelperOperations{[this](const StartupOperation& op) {
                                    startup_calls.push_back(op);
                                    return startup_answer;
                                },
                                [this](const std::string& root, const std::string& subkey) {
                                    clean_calls.push_back(root + "|" + subkey);
                                    auto answer = clean_answers.at(clean_calls.size() - 1);
                                    return answer;
                                }};
    }
};

class HelperModes : public testing::Test {
protected:
    HelperModes() {
        folders_.set(KnownFolder::LocalAppData, dir_ / "local");
        set_known_folders_for_testing(&folders_);
        std::filesystem::create_directories(requests_);
    }
    ~HelperModes() override {
        set_helper_folder_checked_hook_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
    }
    int run(std::vector<std::string> args) { return run_helper_mode(args, rec_.ops()).value_or(-1); }
    std::string result_text() { return read_file(result_); }
    TempDir dir_;
    KnownFolderTable folders_;
    // The program's own request folder, where the windowed process puts both files.
    std::filesystem::path requests_ = dir_ / "local" / "brenvo" / "safety" / "startup-requests";
    std::filesystem::path request_ = requests_ / "x.request.json";
    std::filesystem::path result_ = requests_ / "x.result.json";
    Recorder rec_;
};

TEST_F(HelperModes, OnlyTheFirstArgumentSelectsAHelper) {
    EXPECT_EQ(run_helper_mode({}, rec_.ops()), std::nullopt);
    EXPECT_EQ(run_helper_mode({"--other", "--brenvo-elevated-startup", "a", "b"}, rec_.ops()), std::nullopt);
    EXPECT_EQ(run_helper_mode({"a", "--brenvo-elevated-registry-clean", "a", "b"}, rec_.ops()), std::nullopt);
    EXPECT_EQ(run_helper_mode({"--BRENVO-ELEVATED-STARTUP", "a", "b"}, rec_.ops()), std::nullopt);
}

TEST_F(HelperModes, MissingPathsEndWithCode2AndTouchNothing) {
    write_file(request_, kApprovedRequest);
    for (const char* sw : {"--brenvo-elevated-startup", "--brenvo-elevated-registry-clean"}) {
        EXPECT_EQ(run({sw}), 2);
        EXPECT_EQ(run({sw, request_.string()}), 2);
    }
    EXPECT_TRUE(rec_.startup_calls.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(requests_), {}), 1);
}

TEST_F(HelperModes, StartupChangeAppliedAndReported) {
    write_file(request_, kApprovedRequest);
    EXPECT_EQ(run({"--brenvo-elevated-startup", request_.string(), result_.string()}), 0);
    EXPECT_EQ(result_text(), "{\"success\":true,\"message\":\"启动项状态已更新\"}");
    ASSERT_EQ(rec_.startup_calls.size(), 1u);
    auto* op = std::get_if<StartupOperationApproved>(&rec_.startup_calls[0]);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->approval.root, RegistryRoot::Hklm64);
    EXPECT_EQ(op->approval.value_name, "Tool");
    EXPECT_FALSE(op->enabled);
    EXPECT_TRUE(std::filesystem::exists(request_)) << "the request belongs to the windowed process";
    EXPECT_FALSE(std::filesystem::exists(requests_ / "x.result.json.tmp"));

    rec_.startup_answer = "写入启动项状态失败：拒绝访问。 (os error 5)";
    EXPECT_EQ(run({"--brenvo-elevated-startup", request_.string(), result_.string()}), 1);
    EXPECT_EQ(result_text(),
              "{\"success\":false,\"message\":\"写入启动项状态失败：拒绝访问。 (os error 5)\"}");
}

TEST_F(HelperModes, UnreadableOrInvalidRequests) {
#ifdef _WIN32
    // The system's own text, in the user's language there.
    const std::string not_found = os_error_text(oserr::kFileNotFound);
#else
    const std::string not_found = "系统找不到指定的文件。 (os error 2)";
#endif
    const std::string read_startup = "读取启动项请求失败：" + not_found;
    const std::string read_clean = "读取注册表清理请求失败：" + not_found;
    struct Case {
        const char* sw;
        const char* content;  // nullptr: no request file
        const char* prefix;
    } cases[] = {
        {"--brenvo-elevated-startup", nullptr, read_startup.c_str()},
        {"--brenvo-elevated-registry-clean", nullptr, read_clean.c_str()},
        {"--brenvo-elevated-startup", "{not json", "解析启动项请求失败："},
        {"--brenvo-elevated-registry-clean", "{not json", "解析注册表清理请求失败："},
        {"--brenvo-elevated-startup", R"({"Unknown":{}})", "解析启动项请求失败：unknown variant `Unknown`"},
        {"--brenvo-elevated-startup", R"({"Approved":{"approval":null,"enabled":true}})",
         "解析启动项请求失败："},
        {"--brenvo-elevated-startup",
         R"({"Approved":{"approval":{"root":"Hklm64","subkey":"s","value_name":"v"}}})",
         "解析启动项请求失败：missing field `enabled`"},
        // An absent approval is written as null; a request without the key
        // is not one the windowed process wrote.
        {"--brenvo-elevated-startup",
         R"({"RegistryBackup":{"root":"Hklm64","subkey":"s","value_name":"v","value":"x.exe","disabled_id":"0123456789abcdef","enabled":true}})",
         "解析启动项请求失败：missing field `approval`"},
        {"--brenvo-elevated-startup",
         R"({"FolderBackup":{"id":"0123456789abcdef","name":"n","source":"s","path":"p.lnk","backup_path":"b.lnk","metadata_path":"m.json","enabled":true}})",
         "解析启动项请求失败：missing field `approval`"},
        {"--brenvo-elevated-registry-clean", R"({"name":"x"})", "解析注册表清理请求失败："},
        {"--brenvo-elevated-registry-clean", R"([{"name":"x","registry_root":"HKCU","registry_subkey":"k"}])",
         "解析注册表清理请求失败：missing field `reason`"},
        {"--brenvo-elevated-registry-clean",
         R"([{"name":"x","registry_root":1,"registry_subkey":"k","reason":"r"}])",
         "解析注册表清理请求失败："},
        // The parser quotes the broken bytes in its text: the result must
        // still be written, or the windowed process only meets its time-out.
        {"--brenvo-elevated-startup", "{\"Approved\":\"\xFF\"}", "解析启动项请求失败："},
        {"--brenvo-elevated-registry-clean", "[\"\xC3\x28\"]", "解析注册表清理请求失败："},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(request_);
        if (c.content) write_file(request_, c.content);
        EXPECT_EQ(run({c.sw, request_.string(), result_.string()}), 1) << c.prefix;
        auto j = nlohmann::json::parse(result_text());
        EXPECT_EQ(j["success"], false);
        EXPECT_THAT(j["message"].get<std::string>(), StartsWith(c.prefix));
    }
    EXPECT_TRUE(rec_.startup_calls.empty());
    EXPECT_TRUE(rec_.clean_calls.empty());
}

TEST_F(HelperModes, RegistryCleanCounts) {
    const std::string entry_a =
        R"({"name":"A","registry_root":"HKLM64","registry_subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}","reason":"r"})";
    const std::string entry_b =
        R"({"reason":"r","registry_subkey":"K2","registry_root":"HKCU","name":"B","extra":1})";
    struct Case {
        std::string request;
        std::vector<RegistryKeyCleanOutcome> answers;
        int code;
        std::string message;
    } cases[] = {
        {"[]", {}, 0, "已清理 0 个注册表项，跳过 0 个，失败 0 个"},
        {"[" + entry_a + "]", {{Kind::Skipped, ""}}, 0, "已清理 0 个注册表项，跳过 1 个，失败 0 个"},
        // A key from the request is written as the window shows outside text.
        {R"([{"name":"C","registry_root":"HKCU","registry_subkey":"rtl\u202Eexe","reason":"r"}])",
         {{Kind::Failed, "z"}},
         1,
         "清理失败 1 个：HKCU\\rtl<U+202E>exe：z"},
        // Each key that stayed is named, with why.
        {"[" + entry_a + "," + entry_b + "]",
         {{Kind::Deleted, ""}, {Kind::Failed, "拒绝访问"}},
         0,
         "已清理 1 个注册表项，跳过 0 个，失败 1 个：HKCU\\K2：拒绝访问"},
        {"[" + entry_a + "," + entry_b + "]",
         {{Kind::Failed, "x"}, {Kind::Failed, "y"}},
         1,
         "清理失败 2 "
         "个：HKLM64\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}：x；HKCU\\K2：y"},
        {"[" + entry_a + "," + entry_b + "]",
         {{Kind::Skipped, ""}, {Kind::Failed, "y"}},
         1,
         "清理失败 1 个：HKCU\\K2：y"},
    };
    for (auto& c : cases) {
        rec_.clean_calls.clear();
        rec_.clean_answers = c.answers;
        write_file(request_, c.request);
        EXPECT_EQ(run({"--brenvo-elevated-registry-clean", request_.string(), result_.string()}), c.code);
        nlohmann::ordered_json expected;
        expected["success"] = c.code == 0;
        expected["message"] = c.message;
        EXPECT_EQ(result_text(), expected.dump());
        EXPECT_EQ(rec_.clean_calls.size(), c.answers.size());
    }
    EXPECT_EQ(rec_.clean_calls,
              (std::vector<std::string>{"HKLM64|Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A}",
                                        "HKCU|K2"}));

    // Past ten failed keys the rest are counted, not listed.
    std::string request = "[";
    std::string listed;
    rec_.clean_calls.clear();
    rec_.clean_answers.clear();
    for (int i = 0; i < 12; ++i) {
        const std::string key = "K" + std::to_string(i);
        request += std::string(i ? "," : "") + R"({"name":"n","registry_root":"HKCU","registry_subkey":")" +
                   key + R"(","reason":"r"})";
        rec_.clean_answers.push_back({Kind::Failed, "e" + std::to_string(i)});
        if (i < 10) listed += std::string(i ? "；" : "：") + "HKCU\\" + key + "：e" + std::to_string(i);
    }
    write_file(request_, request + "]");
    EXPECT_EQ(run({"--brenvo-elevated-registry-clean", request_.string(), result_.string()}), 1);
    EXPECT_EQ(nlohmann::json::parse(result_text())["message"],
              "清理失败 12 个" + listed + "；其余 2 个未列出");
}

TEST_F(HelperModes, ResultWriting) {
    // The folder is created; the temporary name is beside the result.
    auto nested = dir_ / "a" / "b" / "r.result.json";
    EXPECT_EQ(write_helper_result(nested, true, "ok"), 0);
    EXPECT_EQ(read_file(nested), "{\"success\":true,\"message\":\"ok\"}");
    // An existing result is replaced; a name without extension works too.
    EXPECT_EQ(write_helper_result(nested, false, "引号\"与\\"), 1);
    EXPECT_EQ(read_file(nested), "{\"success\":false,\"message\":\"引号\\\"与\\\\\"}");
    EXPECT_EQ(write_helper_result(dir_ / "plain", true, "x"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "plain"));

    // A message that is not valid UTF-8 is written with U+FFFD in place of
    // the broken bytes.
    EXPECT_EQ(write_helper_result(dir_ / "bad.result.json", false, "a\xC3\x28"), 1);
    EXPECT_EQ(read_file(dir_ / "bad.result.json"), "{\"success\":false,\"message\":\"a\uFFFD(\"}");

    // A folder in the way of the result's folder, a result path that is a
    // folder (the rename fails and the temporary file stays).
    write_file(dir_ / "file", "");
    EXPECT_EQ(write_helper_result(dir_ / "file" / "r.json", true, "x"), 3);
    std::filesystem::create_directories(dir_ / "dir.result.json" / "inner");
    EXPECT_EQ(write_helper_result(dir_ / "dir.result.json", true, "x"), 3);
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_THAT(e.path().filename().string(), testing::Not(StartsWith("dir.result.json.tmp")))
            << "no temporary file is left";
    // In the startup mode a failed write ends with 3.
    write_file(request_, kApprovedRequest);
    EXPECT_EQ(run({"--brenvo-elevated-startup", request_.string(), (dir_ / "file" / "r.json").string()}), 3);
}

// The elevated helper writes beside the result only under a name it made
// itself: a link or a second name of another file planted where its
// temporary file would go is never written through.
TEST_F(HelperModes, APlantedLinkBesideTheResultIsNotWrittenThrough) {
    write_file(request_, kApprovedRequest);
    const std::filesystem::path planted = requests_ / "x.result.json.tmp";
    struct Case {
        const char* what;
        std::function<std::error_code(const std::filesystem::path& victim)> plant;
    } cases[] = {
        {"a link",
         [&](const std::filesystem::path& victim) {
             std::error_code ec;
             std::filesystem::create_symlink(victim, planted, ec);
             return ec;
         }},
        {"a hard link",
         [&](const std::filesystem::path& victim) {
             std::error_code ec;
             std::filesystem::create_hard_link(victim, planted, ec);
             return ec;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path victim = dir_ / "victim";
        write_file(victim, "keep");
        std::filesystem::remove(result_);
        if (c.plant(victim)) continue;  // a system that makes no such link
        EXPECT_EQ(run({"--brenvo-elevated-startup", request_.string(), result_.string()}), 0);
        EXPECT_EQ(read_file(victim), "keep");
        EXPECT_FALSE(std::filesystem::is_symlink(result_));
        EXPECT_EQ(result_text(), "{\"success\":true,\"message\":\"启动项状态已更新\"}");
        std::filesystem::remove(planted);
    }
}

#ifndef _WIN32
// A request is read only from a folder no one but its owner may write to,
// and never through a link: anyone else could have put a request of their
// own in place of the windowed process's.
TEST_F(HelperModes, RequestsAreReadOnlyFromAFolderOnlyItsOwnerWrites) {
    const std::filesystem::path open_dir = dir_ / "open";
    std::filesystem::create_directories(open_dir);
    write_file(open_dir / "x.request.json", kApprovedRequest);
    for (const auto perms : {std::filesystem::perms::group_write, std::filesystem::perms::others_write}) {
        std::filesystem::permissions(open_dir, std::filesystem::perms::owner_all | perms);
        EXPECT_EQ(
            run({"--brenvo-elevated-startup", (open_dir / "x.request.json").string(), result_.string()}), 1);
        EXPECT_THAT(nlohmann::json::parse(result_text())["message"].get<std::string>(),
                    StartsWith("拒绝执行："));
    }
    std::filesystem::create_directory_symlink(requests_, dir_ / "linked");
    write_file(request_, kApprovedRequest);
    EXPECT_EQ(run({"--brenvo-elevated-startup", (dir_ / "linked" / "x.request.json").string(),
                   (dir_ / "r2.result.json").string()}),
              1);
    EXPECT_THAT(nlohmann::json::parse(read_file(dir_ / "r2.result.json"))["message"].get<std::string>(),
                StartsWith("拒绝执行："));
    EXPECT_TRUE(rec_.startup_calls.empty()) << "nothing was applied";

    // The owner's own folder, closed to others: read and applied.
    std::filesystem::permissions(open_dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(run({"--brenvo-elevated-startup", (open_dir / "x.request.json").string(), result_.string()}),
              0);
    EXPECT_EQ(rec_.startup_calls.size(), 1u);
}
#endif

// Requests of the registry-clean mode come only from the program's own
// request folder, checked as the startup mode checks its folder: any program
// of the user can write a request anywhere else, and a link to the own folder
// is not the folder.
TEST_F(HelperModes, RegistryCleanRequestsComeOnlyFromTheProgramsOwnFolder) {
    const std::string clean = R"([{"name":"A","registry_root":"HKCU","registry_subkey":"K","reason":"r"}])";
    const std::filesystem::path elsewhere = dir_ / "elsewhere";
    write_file(elsewhere / "x.request.json", clean);
    rec_.clean_answers.assign(3, {Kind::Deleted, ""});
    struct Case {
        const char* what;
        std::filesystem::path request;
        std::function<bool()> arrange;  // false: this system cannot make the case
        const char* message;            // prefix
    } cases[] = {
        {"a folder of the user's own", elsewhere / "x.request.json", [] { return true; },
         "拒绝执行：注册表清理请求只能来自本软件的请求文件夹："},
        {"a link to the own folder", dir_ / "alias" / "x.request.json",
         [&] { return test::make_folder_link(requests_, dir_ / "alias"); },
         "拒绝执行：注册表清理请求只能来自本软件的请求文件夹："},
        {"the own folder made a link", request_,
         [&] {
             std::filesystem::rename(requests_, dir_ / "real-requests");
             return test::make_folder_link(dir_ / "real-requests", requests_);
         },
         "拒绝执行：注册表清理请求所在的文件夹是链接或挂载点："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(request_, clean);
        if (!c.arrange()) continue;
        const std::filesystem::path result = dir_ / "r.result.json";
        EXPECT_EQ(run({"--brenvo-elevated-registry-clean", c.request.string(), result.string()}), 1);
        EXPECT_THAT(nlohmann::json::parse(read_file(result))["message"].get<std::string>(),
                    StartsWith(c.message));
        EXPECT_TRUE(rec_.clean_calls.empty()) << "nothing was deleted";
    }
}

// Another program of the user renames the checked request folder away
// between the helper's check and its first open in it, and puts a link to
// another folder in its place (on Windows a junction, which needs no
// rights; Wine makes none, so there a folder of its own). The helper goes on
// in the folder it checked: it applies the request it found there, and its
// result lands there too, never in the folder the link leads to (System32,
// for the one who planted it).
TEST_F(HelperModes, AFolderSwappedAfterItsCheckSendsNothingElsewhere) {
    const std::filesystem::path victim = dir_ / "System32", moved = dir_ / "moved";
    const std::string theirs_startup =
        R"({"Approved":{"approval":{"root":"Hklm64","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run","value_name":"Evil"},"enabled":true}})";
    struct Case {
        const char* sw;
        std::string mine, theirs;
        std::function<std::string()> applied;  // what the helper applied
    } cases[] = {
        {"--brenvo-elevated-startup", kApprovedRequest, theirs_startup,
         [&] {
             std::string names;
             for (const auto& op : rec_.startup_calls)
                 names += std::get<StartupOperationApproved>(op).approval.value_name + ";";
             return names;
         }},
        {"--brenvo-elevated-registry-clean",
         R"([{"name":"Mine","registry_root":"HKCU","registry_subkey":"Mine","reason":"r"}])",
         R"([{"name":"Evil","registry_root":"HKLM64","registry_subkey":"Evil","reason":"r"}])",
         [&] {
             std::string names;
             for (const auto& call : rec_.clean_calls) names += call + ";";
             return names;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        rec_ = Recorder{};
        rec_.clean_answers = {{Kind::Deleted, ""}};
        std::filesystem::remove_all(moved);
        std::filesystem::remove_all(victim);
        std::filesystem::remove_all(requests_);
        write_file(request_, c.mine);
        write_file(victim / "x.request.json", c.theirs);
        std::string swap;
        set_helper_folder_checked_hook_for_testing([&](const std::filesystem::path& folder) {
            std::error_code ec;
            std::filesystem::rename(folder, moved, ec);
            if (ec) {
                swap = "the rename was refused";
                return;
            }
            if (test::make_folder_link(victim, folder)) {
                swap = "renamed and linked";
                return;
            }
            write_file(folder / "x.request.json", c.theirs);
            swap = "renamed and replaced";
        });
        const int code = run({c.sw, request_.string(), result_.string()});
        set_helper_folder_checked_hook_for_testing(nullptr);
        SCOPED_TRACE(swap);
        ASSERT_FALSE(swap.empty()) << "the check was never made";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(c.applied(), c.sw == std::string("--brenvo-elevated-startup") ? "Tool;" : "HKCU|Mine;");
        EXPECT_EQ(read_file(victim / "x.request.json"), c.theirs);
        EXPECT_FALSE(std::filesystem::exists(victim / "x.result.json")) << "written where the link led";
        // The result is in the folder that was checked, wherever it went.
        const std::filesystem::path checked = swap == "the rename was refused" ? requests_ : moved;
        EXPECT_THAT(read_file(checked / "x.result.json"), StartsWith("{\"success\":true"));
        if (swap == "renamed and replaced") {
            EXPECT_FALSE(std::filesystem::exists(requests_ / "x.result.json")) << "written in the new folder";
        }
    }
}

#ifdef _WIN32
// The windowed process, or a user at the command line, may name the files in
// any form the system reads as the same file: the "\\?\" form of a long
// path, the short 8.3 name of a folder (where the system makes them; Wine
// makes them for every long name). The registry-clean mode knows its own
// request folder by what it is, not by how it is spelled.
TEST_F(HelperModes, OtherFormsOfItsOwnPathsNameTheSameFiles) {
    const std::string clean = R"([{"name":"A","registry_root":"HKCU","registry_subkey":"K","reason":"r"}])";
    const std::filesystem::path verbatim_requests = L"\\\\?\\" + requests_.lexically_normal().native();
    wchar_t buffer[32768];
    const DWORD n = ::GetShortPathNameW(requests_.c_str(), buffer, 32768);
    const std::filesystem::path short_requests =
        n > 0 && n < 32768 ? std::filesystem::path(buffer) : requests_;
    struct Case {
        const char* what;
        const char* sw;
        std::filesystem::path request, result;
    } cases[] = {
        {"\\\\?\\ request and result", "--brenvo-elevated-startup", verbatim_requests / "x.request.json",
         verbatim_requests / "x.result.json"},
        {"\\\\?\\ result", "--brenvo-elevated-startup", request_, verbatim_requests / "x.result.json"},
        {"\\\\?\\ request and result", "--brenvo-elevated-registry-clean",
         verbatim_requests / "x.request.json", verbatim_requests / "x.result.json"},
        {"\\\\?\\ request", "--brenvo-elevated-registry-clean", verbatim_requests / "x.request.json",
         result_},
        {"8.3 request folder", "--brenvo-elevated-registry-clean", short_requests / "x.request.json",
         result_},
        {"8.3 request and result folder", "--brenvo-elevated-registry-clean",
         short_requests / "x.request.json", short_requests / "x.result.json"},
    };
    ASSERT_NE(short_requests, requests_) << "the system gave no short name of " << requests_.string();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.sw + " " + path_to_utf8(c.request) + " " +
                     path_to_utf8(c.result));
        rec_ = Recorder{};
        rec_.clean_answers = {{Kind::Deleted, ""}};
        std::filesystem::remove(result_);
        write_file(request_, c.sw == std::string("--brenvo-elevated-startup") ? kApprovedRequest : clean);
        EXPECT_EQ(run({c.sw, path_to_utf8(c.request), path_to_utf8(c.result)}), 0);
        EXPECT_THAT(result_text(), StartsWith("{\"success\":true"));
        EXPECT_EQ(rec_.startup_calls.size() + rec_.clean_calls.size(), 1u);
    }
}
#endif

// A request's own name may not be a link: what it leads to is no request the
// windowed process wrote in its folder.
TEST_F(HelperModes, ARequestThatIsALinkIsRefused) {
    write_file(dir_ / "elsewhere.json", kApprovedRequest);
    std::error_code ec;
    std::filesystem::create_symlink(dir_ / "elsewhere.json", request_, ec);
    // (Wine answers with success and makes nothing.)
    if (ec || !std::filesystem::is_symlink(request_)) GTEST_SKIP() << "this system makes no links to files";
    for (const char* sw : {"--brenvo-elevated-startup", "--brenvo-elevated-registry-clean"}) {
        SCOPED_TRACE(sw);
        EXPECT_EQ(run({sw, request_.string(), result_.string()}), 1);
        EXPECT_THAT(nlohmann::json::parse(result_text())["message"].get<std::string>(),
                    testing::AllOf(StartsWith("拒绝执行："), testing::HasSubstr("是链接：")));
    }
    EXPECT_TRUE(rec_.startup_calls.empty());
    EXPECT_TRUE(rec_.clean_calls.empty());
}

// A request larger than any the windowed process writes is a damaged file:
// it is not read past its bound, and one at the bound is read whole.
TEST_F(HelperModes, RequestsPastTheirBoundAreDamaged) {
    const std::string clean = R"([{"name":"A","registry_root":"HKCU","registry_subkey":"K","reason":"r"}])";
    struct Case {
        const char* sw;
        std::string text;
        std::uint64_t bound;
        const char* read_failed;
    } cases[] = {
        {"--brenvo-elevated-startup", kApprovedRequest, 1u << 20, "读取启动项请求失败："},
        {"--brenvo-elevated-registry-clean", clean, 16u << 20, "读取注册表清理请求失败："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        rec_ = Recorder{};
        rec_.clean_answers = {{Kind::Deleted, ""}, {Kind::Deleted, ""}};
        // Blanks after the document are part of valid JSON.
        write_file(request_, c.text + std::string(c.bound - c.text.size(), ' '));
        EXPECT_EQ(run({c.sw, request_.string(), result_.string()}), 0) << result_text();
        write_file(request_, c.text + std::string(c.bound - c.text.size() + 1, ' '));
        EXPECT_EQ(run({c.sw, request_.string(), result_.string()}), 1);
        EXPECT_EQ(nlohmann::json::parse(result_text())["message"],
                  c.read_failed + os_error_text(oserr::kFileCorrupt));
        EXPECT_EQ(rec_.startup_calls.size() + rec_.clean_calls.size(), 1u) << "the one at the bound alone";
    }
}

TEST_F(HelperModes, DefaultOperations) {
    // The startup mode applies only what belongs to startup: a request to
    // write a value outside the StartupApproved keys is refused before the
    // registry is opened at all.
    auto ops = helper_operations();
    write_file(
        request_,
        R"({"Approved":{"approval":{"root":"Hklm64","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Run","value_name":"Tool"},"enabled":false}})");
    EXPECT_EQ(run_helper_mode({"--brenvo-elevated-startup", request_.string(), result_.string()}, ops), 1);
    EXPECT_THAT(nlohmann::json::parse(result_text())["message"].get<std::string>(), StartsWith("拒绝执行："));
    write_file(request_, "[]");
    EXPECT_EQ(run_helper_mode({"--brenvo-elevated-registry-clean", request_.string(), result_.string()}, ops),
              0);
    EXPECT_EQ(nlohmann::json::parse(result_text())["message"], "已清理 0 个注册表项，跳过 0 个，失败 0 个");
}

TEST(StartupOperationJson, RoundTripOfEveryVariant) {
    StartupApprovalLocation approval{RegistryRoot::Hklm32, "Software\\X\\StartupApproved\\Run32", "名称"};
    StartupOperationRegistryBackup reg{RegistryRoot::Hkcu,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                       "Tool",
                                       "\"C:\\Tool\\tool.exe\" -q",
                                       "0123456789abcdef",
                                       std::nullopt,
                                       true};
    StartupOperationFolderBackup folder{
        "fedcba9876543210", "App",         "启动文件夹", path_from_utf8(std::string("/s/应用.lnk")),
        "/b/App.lnk",       "/b/App.json", approval,     false};
    for (const StartupOperation& op : {StartupOperation{StartupOperationApproved{approval, true}},
                                       StartupOperation{reg}, StartupOperation{folder}}) {
        auto out = serialize_startup_operation(op);
        ASSERT_TRUE(out.json) << out.error;
        auto back = parse_startup_operation(*out.json);
        ASSERT_TRUE(back.operation) << back.error;
        EXPECT_EQ(*back.operation, op) << *out.json;
    }
    EXPECT_EQ(
        *serialize_startup_operation(StartupOperation{reg}).json,
        R"({"RegistryBackup":{"root":"Hkcu","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Run","value_name":"Tool","value":"\"C:\\Tool\\tool.exe\" -q","disabled_id":"0123456789abcdef","approval":null,"enabled":true}})");
    // A path that is not valid Unicode cannot be written.
#ifdef _WIN32
    // Windows names are UTF-16: a lone surrogate is a name no UTF-8 spells.
    folder.path = std::filesystem::path(L"/s/\xD800.lnk");
#else
    folder.path = std::string("/s/\xFF.lnk");
#endif
    EXPECT_FALSE(serialize_startup_operation(StartupOperation{folder}).json);
    // Two variant keys are not one change.
    EXPECT_FALSE(parse_startup_operation(R"({"Approved":{},"FolderBackup":{}})").operation);
}

TEST(HelperBinary, MissingPathEndsWithCode2) {
    auto exe = std::filesystem::path(test_paths::binary_dir).parent_path() / "brenvo";
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the brenvo executable is not built";
    TempDir dir;
    auto outcome =
        run_process({exe.string(), {"--brenvo-elevated-startup", (dir / "r.json").string()}, {}, {}});
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(outcome));
    EXPECT_EQ(std::get<ProcessResult>(outcome).exit_code, 2u);
    // The program's own request folder, under the data home it is given.
    const std::filesystem::path requests = dir / "data" / "brenvo" / "safety" / "startup-requests";
    write_file(requests / "req.json", "[]");
    outcome = run_process({exe.string(),
                           {"--brenvo-elevated-registry-clean", (requests / "req.json").string(),
                            (dir / "out" / "r.json").string()},
                           {{"XDG_DATA_HOME", (dir / "data").string()}},
                           {}});
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(outcome));
    EXPECT_EQ(std::get<ProcessResult>(outcome).exit_code, 0u);
    EXPECT_EQ(read_file(dir / "out" / "r.json"),
              "{\"success\":true,\"message\":\"已清理 0 个注册表项，跳过 0 个，失败 0 个\"}");
}

}  // namespace
}  // namespace brenvo
