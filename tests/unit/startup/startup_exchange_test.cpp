#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_switch.h"
#include "backend/wiring/helper_modes.h"
#include "core/text_util.h"
#include "fakes/fake_system.h"
#include "fakes/startup_profile.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "support.h"
#include "unit/startup/startup_items_fixture.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
namespace pfs = brenvo::fs;
using test::approved_run;
using test::file_names;
using test::read_file;
using test::write_file;
using ::testing::IsEmpty;
using ::testing::StartsWith;

StartupItem run_item(RegistryRoot root, std::string_view subkey, bool by_move,
                     std::optional<StartupApprovalLocation> approval, bool enabled = true) {
    StartupItem item;
    item.id = registry_entry_id(root, subkey, "Tool");
    item.name = "Tool";
    item.command = "tool.exe";
    item.approval = std::move(approval);
    item.enabled = enabled;
    item.location = StartupRegistryLocation{root, by_move, std::string(subkey), "Tool", "tool.exe", item.id};
    return item;
}

StartupItem folder_item(const fs::path& path, bool in_backup, std::optional<StartupApprovalLocation> approval,
                        const fs::path& disabled) {
    StartupItem item;
    item.id = "fedcba9876543210";
    item.name = "App";
    item.command = path.string();
    item.approval = std::move(approval);
    item.enabled = !in_backup;
    item.location = StartupFolderLocation{in_backup, path, disabled / (item.id + "-App.lnk"),
                                          disabled / (item.id + ".json")};
    return item;
}

TEST(StartupPlan, OperationAndElevationOfEachKindOfEntry) {
    test::StartupProfile p;
    const fs::path disabled = p.disabled_dir();
    const auto hkcu = RegistryRoot::Hkcu, hklm64 = RegistryRoot::Hklm64;
    const StartupApprovalLocation user_folder{hkcu, std::string(kApprovedFolderSubkey), "App.lnk"};
    const StartupApprovalLocation common_folder{hklm64, std::string(kApprovedFolderSubkey), "App.lnk"};
    struct Case {
        const char* what;
        StartupItem item;
        std::size_t variant;  // 0 Approved, 1 RegistryBackup, 2 FolderBackup
        bool elevated;
    } cases[] = {
        {"user Run", run_item(hkcu, kRunSubkey, false, approved_run(hkcu)), 0, false},
        {"machine Run", run_item(hklm64, kRunSubkey, false, approved_run(hklm64)), 0, true},
        {"user RunOnce", run_item(hkcu, kRunOnceSubkey, true, std::nullopt), 1, false},
        {"machine RunOnce", run_item(RegistryRoot::Hklm32, kRunOnceSubkey, true, std::nullopt), 1, true},
        {"user value, machine state", run_item(hkcu, kRunSubkey, true, approved_run(hklm64), false), 1, true},
        {"user startup file", folder_item(p.user_startup() / "App.lnk", false, user_folder, disabled), 0,
         false},
        {"common startup file", folder_item(p.common_startup() / "App.lnk", false, common_folder, disabled),
         0, true},
        {"user file restored", folder_item(p.user_startup() / "App.lnk", true, std::nullopt, disabled), 2,
         false},
        {"common file restored",
         folder_item(p.common_startup() / "App.lnk", true, std::nullopt, p.machine_disabled_dir()), 2, true},
        {"user file, machine state", folder_item(p.user_startup() / "App.lnk", true, common_folder, disabled),
         2, true},
    };
    for (const auto& c : cases) {
        const auto plan = plan_startup_operation(c.item, !c.item.enabled);
        ASSERT_TRUE(plan.operation) << c.what;
        EXPECT_EQ(plan.operation->index(), c.variant) << c.what;
        EXPECT_EQ(plan.elevated, c.elevated) << c.what;
        EXPECT_EQ(startup_operation_refusal(*plan.operation), std::nullopt) << c.what;
    }
    EXPECT_EQ(plan_startup_operation(run_item(hkcu, kRunSubkey, false, std::nullopt), false).error,
              "缺少启动项状态信息");
    EXPECT_EQ(
        plan_startup_operation(folder_item(p.user_startup() / "a.lnk", false, std::nullopt, disabled), false)
            .error,
        "缺少启动文件夹状态信息");
    // Without PROGRAMDATA no file counts as machine-wide.
    p.env.unset("PROGRAMDATA");
    EXPECT_FALSE(plan_startup_operation(cases[8].item, true).elevated);
}

// The shell's "runas", played by the test: records each call and answers it.
class FakeElevation : public Shell {
public:
    struct Call {
        std::string file, parameters, directory;
        std::vector<std::string> args;
        std::string request_text;
    };
    // Given the call, writes a result (or not) and returns the shell's value.
    std::function<ShellExecuteResult(const Call&)> answer = [](const Call&) {
        return ShellExecuteResult{42, 0};
    };

    ShellExecuteResult execute(const std::string& verb, const std::string& file,
                               const std::string& parameters, const std::string& directory, int) override {
        Call c{file, parameters, directory, split_windows_arguments(parameters), {}};
        EXPECT_EQ(verb, "runas");
        if (c.args.size() == 3) c.request_text = read_file(c.args[1]);
        calls.push_back(c);
        return answer(c);
    }
    std::vector<Call> calls;
};

ShellExecuteResult reply(const FakeElevation::Call& c, bool success, const std::string& message) {
    write_helper_result(c.args[2], success, message);
    return {42, 0};
}

class StartupExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_shell_for_testing(&shell);
        set_worker_clock_for_testing(&clock);
        options.executable = [this] { return std::variant<std::string, OsError>(exe.string()); };
        set_elevated_startup_options_for_testing(options);
    }
    void TearDown() override {
        set_shell_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
        set_elevated_startup_options_for_testing(std::nullopt);
        pfs::set_fs_faults_for_testing(nullptr);
    }
    std::string base_name() const {
        return compact_timestamp() + "-" + decimal(system_info().current_process_id());
    }
    std::optional<std::string> exchange(const StartupOperation& op) {
        return run_elevated_startup_operation(op, options);
    }

    test::StartupProfile p;
    FakeElevation shell;
    test::FakeWorkerClock clock;
    fs::path exe = p.dir / "bin" / "brenvo";
    ElevatedStartupOptions options;
    StartupOperation approved{StartupOperationApproved{approved_run(RegistryRoot::Hklm64), false}};
};

TEST_F(StartupExchangeTest, RequestStartAndAnswer) {
    p.set_text(RegistryRoot::Hklm64, kRunSubkey, "Tool", "tool.exe");
    const StartupItem tool = enumerate_startup_items().at(0);
    // The helper makes the change as the elevated copy would, and answers.
    shell.answer = [this](const FakeElevation::Call& c) {
        set_registry_for_testing(&p.admin);
        set_startup_item_state_checked(*parse_startup_operation(c.request_text).operation);
        set_registry_for_testing(&p.user);
        return reply(c, true, "anything the helper says");
    };
    const StartupUpdate update = startup_operations(tool, false);
    EXPECT_TRUE(update.ok);
    EXPECT_EQ(update.message, "已禁用启动项：Tool");
    ASSERT_EQ(update.items.size(), 1u);
    EXPECT_FALSE(update.items[0].enabled);

    ASSERT_EQ(shell.calls.size(), 1u);
    const auto& call = shell.calls[0];
    const fs::path request = p.requests_dir() / (base_name() + ".request.json");
    const fs::path result = p.requests_dir() / (base_name() + ".result.json");
    EXPECT_EQ(call.file, exe.string());
    EXPECT_EQ(call.directory, exe.parent_path().string());
    EXPECT_EQ(call.parameters,
              "--brenvo-elevated-startup \"" + request.string() + "\" \"" + result.string() + "\"");
    EXPECT_EQ(
        call.request_text,
        R"({"Approved":{"approval":{"root":"Hklm64","subkey":"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run","value_name":"Tool"},"enabled":false}})");
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
    EXPECT_THAT(clock.sleeps(), IsEmpty()) << "the result was there at the first look";
}

// A "success" that changed nothing (another program of the user wrote the
// result, or put a request of its own in place of ours) is not logged as
// the switch of the entry the user asked for.
TEST_F(StartupExchangeTest, ASuccessThatChangedNothingIsAFailure) {
    p.set_text(RegistryRoot::Hklm64, kRunSubkey, "Tool", "tool.exe");
    const StartupItem tool = enumerate_startup_items().at(0);
    ASSERT_TRUE(tool.enabled);
    shell.answer = [](const FakeElevation::Call& c) { return reply(c, true, "启动项状态已更新"); };
    const StartupUpdate update = startup_operations(tool, false);
    EXPECT_FALSE(update.ok);
    EXPECT_EQ(update.message, kElevatedChangeNotMade);
    EXPECT_NE(update.message, "已禁用启动项：Tool");
    EXPECT_TRUE(enumerate_startup_items().at(0).enabled);
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
}

// What an older build kept in the user's store for a machine location is
// listed, but restoring it needs the machine's store: refused at once, with
// no consent prompt and no request written.
TEST_F(StartupExchangeTest, UserStoreEntriesOfMachineLocationsAreRefusedBeforeThePrompt) {
    const std::string id = registry_entry_id(RegistryRoot::Hklm64, kRunOnceSubkey, "Driver");
    for (const auto& [name, text] : {std::pair<const char*, std::string_view>{"Root", "HKLM64"},
                                     {"Subkey", kRunOnceSubkey},
                                     {"Name", "Driver"},
                                     {"Value", "drv.exe"}})
        p.set_text(RegistryRoot::Hkcu, std::string(kDisabledStoreSubkey) + "\\" + id, name, text);
    const fs::path file = p.common_startup() / "Old.lnk";
    const fs::path backup = p.disabled_dir() / "00000000000000dd-Old.lnk";
    write_file(backup, "shortcut");
    write_file(p.disabled_dir() / "00000000000000dd.json",
               *serialize_startup_folder_backup(
                    {"00000000000000dd", "Old", "公共启动文件夹", file.string(), backup.string()})
                    .json);
    const auto items = enumerate_startup_items();
    ASSERT_EQ(items.size(), 2u);
    for (const StartupItem& item : items) {
        SCOPED_TRACE(item.name);
        EXPECT_FALSE(item.enabled);
        const StartupUpdate update = startup_operations(item, true);
        EXPECT_FALSE(update.ok);
        EXPECT_EQ(update.message, kRefusedNotInMachineStore);
    }
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hklm64, kRunOnceSubkey));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_file(backup), "shortcut");
}

TEST_F(StartupExchangeTest, EveryFailureRemovesBothFiles) {
    struct Case {
        const char* what;
        std::function<ShellExecuteResult(const FakeElevation::Call&)> answer;
        std::string message;  // prefix
    } cases[] = {
        {"helper refuses", [](const auto& c) { return reply(c, false, "拒绝访问。 (os error 5)"); },
         "拒绝访问。 (os error 5)"},
        {"unreadable answer",
         [](const auto& c) {
             write_file(c.args[2], "{\"success\":");
             return ShellExecuteResult{42, 0};
         },
         "解析启动项操作结果失败："},
        {"unreadable answer file",
         [](const auto& c) {
             pfs::FsFaults faults;
             faults.unreadable.insert(c.args[2]);
             pfs::set_fs_faults_for_testing(&faults);
             return reply(c, true, "启动项状态已更新");
         },
         "读取启动项操作结果失败：" + os_error_text(oserr::kAccessDenied)},
        {"answer past its bound",
         [](const auto& c) {
             // Valid JSON, but larger than any answer the helper writes.
             write_file(c.args[2], R"({"success":true,"message":"x"})" + std::string(1u << 20, ' '));
             return ShellExecuteResult{42, 0};
         },
         "读取启动项操作结果失败：" + os_error_text(oserr::kFileCorrupt)},
        {"answer of another shape",
         [](const auto& c) {
             write_file(c.args[2], "[true]");
             return ShellExecuteResult{42, 0};
         },
         "解析启动项操作结果失败："},
        {"declined",
         [](const auto&) {
             return ShellExecuteResult{5, oserr::kCancelled};
         },
         "已取消管理员权限确认，启动项状态未更改"},
        {"no such program",
         [](const auto&) {
             return ShellExecuteResult{2, 0};
         },
         "启动管理员启动项程序失败：" + os_error_text(oserr::kFileNotFound)},
    };
    for (const auto& c : cases) {
        shell.answer = c.answer;
        const auto error = exchange(approved);
        pfs::set_fs_faults_for_testing(nullptr);
        ASSERT_TRUE(error) << c.what;
        EXPECT_THAT(*error, StartsWith(c.message)) << c.what;
        EXPECT_THAT(file_names(p.requests_dir()), IsEmpty()) << c.what;
    }
}

TEST_F(StartupExchangeTest, WaitsInPollsOf200MsFor120Seconds) {
    const auto error = exchange(approved);
    EXPECT_EQ(error, "等待管理员启动项程序返回结果超时");
    EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::nanoseconds>(600, std::chrono::milliseconds(200)));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
    ASSERT_EQ(shell.calls.size(), 1u);
}

// Virtual time whose sleeps can let the helper answer.
class AnsweringClock : public test::FakeWorkerClock {
public:
    void sleep_for(std::chrono::nanoseconds d) override {
        test::FakeWorkerClock::sleep_for(d);
        if (on_sleep) on_sleep(sleeps().size());
    }
    std::function<void(std::size_t)> on_sleep;
};

TEST_F(StartupExchangeTest, AnAnswerDuringTheWaitIsTakenAtTheNextLook) {
    // An answer written during the 600th poll of 200 ms (120 s) is still
    // taken; the wait never makes a 601st.
    struct Case {
        std::size_t answer_at;
        std::optional<std::string> error;
        std::size_t sleeps;
    } cases[] = {{3, std::nullopt, 3},
                 {599, std::nullopt, 599},
                 {600, std::nullopt, 600},
                 {601, "等待管理员启动项程序返回结果超时", 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer_at);
        AnsweringClock answering;
        set_worker_clock_for_testing(&answering);
        shell.calls.clear();
        answering.on_sleep = [&](std::size_t n) {
            if (n == c.answer_at) write_helper_result(shell.calls.at(0).args[2], true, "启动项状态已更新");
        };
        EXPECT_EQ(exchange(approved), c.error);
        EXPECT_EQ(answering.sleeps(),
                  std::vector<std::chrono::nanoseconds>(c.sleeps, std::chrono::milliseconds(200)));
        EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
        set_worker_clock_for_testing(&clock);
    }
}

TEST_F(StartupExchangeTest, FailuresBeforeTheStart) {
    // The request cannot be made: a name no UTF-8 text spells (bytes that
    // are not UTF-8 here, a lone surrogate on Windows).
#ifdef _WIN32
    const fs::path unspellable(std::wstring(L"/s/\xD800.lnk"));
#else
    const fs::path unspellable(std::string("/s/\xFF.lnk"));
#endif
    StartupOperationFolderBackup bad{"id", "App", "s", unspellable, "/d/b", "/d/m", std::nullopt, true};
    EXPECT_THAT(exchange(bad).value_or(""), StartsWith("生成启动项请求失败："));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());

    // Another switch of the same millisecond keeps its request.
    const fs::path taken = p.requests_dir() / (base_name() + ".request.json");
    write_file(taken, "theirs");
    EXPECT_THAT(exchange(approved).value_or(""), StartsWith("写入启动项请求失败："));
    EXPECT_EQ(read_file(taken), "theirs");
    fs::remove(taken);

    pfs::FsFaults faults;
    faults.uncreatable.insert((p.requests_dir() / (base_name() + ".request.json")).string());
    pfs::set_fs_faults_for_testing(&faults);
    EXPECT_EQ(exchange(approved), "写入启动项请求失败：" + os_error_text(oserr::kAccessDenied));
    faults.uncreatable = {p.requests_dir().string()};
    fs::remove_all(p.requests_dir());
    pfs::set_fs_faults_for_testing(&faults);
    EXPECT_EQ(exchange(approved), "创建启动项请求失败：" + os_error_text(oserr::kAccessDenied));
    pfs::set_fs_faults_for_testing(nullptr);

    options.executable = [] { return std::variant<std::string, OsError>(OsError{oserr::kAccessDenied}); };
    EXPECT_EQ(exchange(approved), "获取程序路径失败：" + os_error_text(oserr::kAccessDenied));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
    EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace brenvo
