#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "backend/frame/helper_modes.h"
#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_switch.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "fakes/fake_system.h"
#include "fakes/startup_profile.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "platform/win_env.h"
#include "support.h"
#include "test_paths.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace brenvo {
namespace {

namespace fs = std::filesystem;
namespace pfs = brenvo::fs;
using test::file_names;
using test::read_file;
using test::write_file;
using ::testing::ElementsAre;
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

StartupApprovalLocation approved_run(RegistryRoot root) {
    return {root, std::string(kApprovedRunSubkey), "Tool"};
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

// ---- Through the built program

// The program as the elevated helper: started by the platform's own "runas",
// sharing the registry file and the data folders through XDG_DATA_HOME.
class StartupHelperProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the helper shares this machine's registry file through XDG_DATA_HOME; Windows has "
                        "one registry";
#else
        if (!fs::exists(exe)) GTEST_SKIP() << "the brenvo executable is not built";
        xdg_.emplace("XDG_DATA_HOME", p.local.string());
        ::unsetenv(kElevatedEnvName);
        // The helper's startup folders are the profile's.
        p.write_environment_file();
#endif
        options.executable = [this] { return std::variant<std::string, OsError>(exe.string()); };
        p.set_bytes(RegistryRoot::Hklm64, kApprovedRunSubkey, "Tool", test::kApprovalEnabledBytes);
        p.set_text(RegistryRoot::Hklm64, kRunSubkey, "Tool", "tool.exe");
    }
    void TearDown() override {
        set_elevation_consent_for_testing(nullptr);
        set_shell_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
    }

    fs::path exe = fs::path(test_paths::binary_dir).parent_path() / "brenvo";
    test::StartupProfile p;
    ElevatedStartupOptions options;
    std::optional<test::ScopedEnvironmentVariable> xdg_;
};

TEST_F(StartupHelperProgramTest, DeclinedConsentChangesNothing) {
    std::vector<std::string> asked;
    set_elevation_consent_for_testing([&](const std::string& file, const std::string& parameters) {
        asked.push_back(file + " " + parameters);
        return false;
    });
    EXPECT_EQ(run_elevated_startup_operation(
                  StartupOperationApproved{approved_run(RegistryRoot::Hklm64), false}, options),
              "已取消管理员权限确认，启动项状态未更改");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_THAT(asked[0], StartsWith(exe.string() + " --brenvo-elevated-startup \""));
    EXPECT_TRUE(fs::is_directory(p.requests_dir()));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
    EXPECT_EQ(p.bytes(RegistryRoot::Hklm64, kApprovedRunSubkey, "Tool"), test::kApprovalEnabledBytes);
}

TEST_F(StartupHelperProgramTest, TheHelperWritesTheMachineState) {
    const StartupItem tool = [] {
        for (auto& i : enumerate_startup_items())
            if (i.source == "系统注册表 64 位 · Run") return i;
        return StartupItem{};
    }();
    ASSERT_EQ(tool.name, "Tool");
    // This process cannot write it.
    EXPECT_EQ(set_startup_item_state(*plan_startup_operation(tool, false).operation),
              os_error_text(oserr::kAccessDenied));
    set_elevated_startup_options_for_testing(options);
    const StartupUpdate update = startup_operations(tool, false);
    set_elevated_startup_options_for_testing(std::nullopt);
    EXPECT_EQ(update.message, "已禁用启动项：Tool");
    ASSERT_TRUE(update.ok);
    const auto bytes = p.bytes(RegistryRoot::Hklm64, kApprovedRunSubkey, "Tool");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 12u);
    EXPECT_EQ(bytes->at(0), 0x03);
    ASSERT_EQ(update.items.size(), 1u);
    EXPECT_FALSE(update.items[0].enabled);
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
}

TEST_F(StartupHelperProgramTest, TheHelperRefusesWhatIsNotStartup) {
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool";
    const StartupOperation value_elsewhere{StartupOperationRegistryBackup{
        RegistryRoot::Hklm64, uninstall, "DisplayName", "evil", "0123456789abcdef", std::nullopt, true}};
    EXPECT_THAT(run_elevated_startup_operation(value_elsewhere, options).value_or(""),
                StartsWith("拒绝执行："));
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hklm64, uninstall));
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hkcu, kDisabledStoreSubkey));

    const fs::path file = p.common_startup() / "App.lnk";
    write_file(file, "shortcut");
    const fs::path elsewhere = p.dir / "elsewhere";
    const StartupOperation file_elsewhere{
        StartupOperationFolderBackup{"fedcba9876543210", "App", "公共启动文件夹", file, elsewhere / "App.lnk",
                                     elsewhere / "App.json", std::nullopt, false}};
    EXPECT_THAT(run_elevated_startup_operation(file_elsewhere, options).value_or(""),
                StartsWith("拒绝执行："));
    EXPECT_EQ(read_file(file), "shortcut");
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
}

// Run directly with a request of the right shape, the helper still moves
// nothing out of, or into, a folder that a link put in place of the common
// startup folder names.
TEST_F(StartupHelperProgramTest, TheHelperMovesFilesOnlyInTheRealFolders) {
    const fs::path elsewhere = p.dir / "elsewhere";
    write_file(elsewhere / "App.lnk", "theirs");
    fs::create_directories(p.common_startup().parent_path());
    fs::create_directory_symlink(elsewhere, p.common_startup());
    const std::string id = folder_entry_id(p.common_startup() / "App.lnk");
    const fs::path backup = p.machine_disabled_dir() / (id + "-App.lnk");
    const fs::path meta = p.machine_disabled_dir() / (id + ".json");
    const StartupOperation out{StartupOperationFolderBackup{
        id, "App", "公共启动文件夹", p.common_startup() / "App.lnk", backup, meta, std::nullopt, false}};
    EXPECT_THAT(run_elevated_startup_operation(out, options).value_or(""),
                StartsWith(kRefusedNotARealFolder));
    EXPECT_EQ(read_file(elsewhere / "App.lnk"), "theirs");
    EXPECT_THAT(file_names(p.machine_disabled_dir()), IsEmpty());

    // A backup with its record in the machine's store, and the common folder
    // still a link: nothing arrives where the link leads.
    const fs::path planted = p.common_startup() / "Planted.lnk";
    const std::string planted_id = folder_entry_id(planted);
    const fs::path planted_backup = p.machine_disabled_dir() / (planted_id + "-Planted.lnk");
    const fs::path planted_meta = p.machine_disabled_dir() / (planted_id + ".json");
    write_file(planted_backup, "planted");
    write_file(planted_meta, *serialize_startup_folder_backup({planted_id, "Planted", "公共启动文件夹",
                                                               planted.string(), planted_backup.string()})
                                  .json);
    const StartupOperation in{StartupOperationFolderBackup{planted_id, "Planted", "公共启动文件夹", planted,
                                                           planted_backup, planted_meta, std::nullopt, true}};
    EXPECT_THAT(run_elevated_startup_operation(in, options).value_or(""), StartsWith(kRefusedNotARealFolder));
    EXPECT_FALSE(fs::exists(elsewhere / "Planted.lnk"));
    EXPECT_EQ(read_file(planted_backup), "planted");
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
}

// Requests and the user's store can be written by any program of the user:
// a value or a file for a machine location that the machine's store does
// not hold is refused, and nothing reaches the places that start it for
// every user.
TEST_F(StartupHelperProgramTest, PlantedRestoresReachNoMachineLocation) {
    const std::string id = "0123456789abcdef";
    const std::string evil = "\"C:\\Users\\Public\\evil.exe\" --pwn";
    const StartupOperation value{StartupOperationRegistryBackup{RegistryRoot::Hklm64, std::string(kRunSubkey),
                                                                "evil", evil, id, std::nullopt, true}};
    const std::string user_entry = std::string(kDisabledStoreSubkey) + "\\" + id;
    for (const bool in_user_store : {false, true}) {
        SCOPED_TRACE(in_user_store ? "the user's store holds it" : "no store holds it");
        if (in_user_store) {
            for (const auto& [name, text] : {std::pair<const char*, std::string>{"Root", "HKLM64"},
                                             {"Subkey", std::string(kRunSubkey)},
                                             {"Name", "evil"},
                                             {"Value", evil}})
                p.set_text(RegistryRoot::Hkcu, user_entry, name, text);
        }
        EXPECT_EQ(run_elevated_startup_operation(value, options), kRefusedNotInMachineStore);
        EXPECT_EQ(p.text(RegistryRoot::Hklm64, kRunSubkey, "evil"), std::nullopt);
        EXPECT_EQ(p.text(RegistryRoot::Hklm64, kRunSubkey, "Tool"), "tool.exe");
        EXPECT_FALSE(p.key_exists(RegistryRoot::Hklm64, kDisabledStoreSubkey));
    }
    EXPECT_EQ(p.text(RegistryRoot::Hkcu, user_entry, "Value"), evil);

    // A file planted in the user's disabled-startup folder, with its record.
    const fs::path target = p.common_startup() / "evil.lnk";
    const fs::path planted = p.disabled_dir() / (id + "-evil.lnk");
    const fs::path record = p.disabled_dir() / (id + ".json");
    write_file(planted, "planted");
    write_file(record, *serialize_startup_folder_backup(
                            {id, "evil", "公共启动文件夹", target.string(), planted.string()})
                            .json);
    fs::create_directories(p.common_startup());
    const StartupOperation file{StartupOperationFolderBackup{id, "evil", "公共启动文件夹", target, planted,
                                                             record, std::nullopt, true}};
    EXPECT_EQ(run_elevated_startup_operation(file, options), kRefusedNotInMachineStore);
    EXPECT_THAT(file_names(p.common_startup()), IsEmpty());
    EXPECT_EQ(read_file(planted), "planted");
    EXPECT_TRUE(fs::exists(record));
    EXPECT_FALSE(fs::exists(p.machine_disabled_dir()));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
}

// Switching off a machine value moves what the registry holds into the
// machine's store, under the value's own id: a request's data is not what
// is kept, and a request cannot file another program's value under an id
// of its choosing.
TEST_F(StartupHelperProgramTest, AValueGoesIntoTheMachineStoreWithTheDataTheRegistryHolds) {
    p.set_text(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool", "tool.exe /once");
    const std::string id = registry_entry_id(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool");
    auto request = [&](std::string disabled_id, std::string data, bool enabled) {
        return StartupOperation{
            StartupOperationRegistryBackup{RegistryRoot::Hklm64, std::string(kRunOnceSubkey), "Tool",
                                           std::move(data), std::move(disabled_id), std::nullopt, enabled}};
    };
    EXPECT_EQ(run_elevated_startup_operation(request("0123456789abcdef", "tool.exe /once", false), options),
              kRefusedIdOfAnotherItem);
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool"), "tool.exe /once");
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hklm64, kDisabledStoreSubkey));

    EXPECT_EQ(run_elevated_startup_operation(request(id, "evil.exe", false), options), std::nullopt);
    const std::string entry = std::string(kDisabledStoreSubkey) + "\\" + id;
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, entry, "Root"), "HKLM64");
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, entry, "Subkey"), std::string(kRunOnceSubkey));
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, entry, "Name"), "Tool");
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, entry, "Value"), "tool.exe /once");
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool"), std::nullopt);
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hkcu, kDisabledStoreSubkey));

    // Back: only with the data the entry holds.
    EXPECT_EQ(run_elevated_startup_operation(request(id, "evil.exe", true), options),
              kRefusedDisagreesWithMachineStore);
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool"), std::nullopt);
    EXPECT_EQ(run_elevated_startup_operation(request(id, "tool.exe /once", true), options), std::nullopt);
    EXPECT_EQ(p.text(RegistryRoot::Hklm64, kRunOnceSubkey, "Tool"), "tool.exe /once");
    EXPECT_FALSE(p.key_exists(RegistryRoot::Hklm64, entry));
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());
}

// Holds the elevated start back until the test lets it go, as a helper that
// is slow to come up would be.
class DelayedElevation : public Shell {
public:
    ShellExecuteResult execute(const std::string&, const std::string& file, const std::string& parameters,
                               const std::string& directory, int) override {
        held = ProcessStart{file, split_windows_arguments(parameters), {{kElevatedEnvName, "1"}}, directory};
        return {42, 0};
    }
    std::optional<ProcessStart> held;
};

TEST_F(StartupHelperProgramTest, TimeOutRemovesBothFilesAndALateHelperChangesNothing) {
    DelayedElevation shell;
    test::FakeWorkerClock clock;
    set_shell_for_testing(&shell);
    set_worker_clock_for_testing(&clock);
    options.deadline = std::chrono::seconds(1);
    EXPECT_EQ(run_elevated_startup_operation(
                  StartupOperationApproved{approved_run(RegistryRoot::Hklm64), false}, options),
              "等待管理员启动项程序返回结果超时");
    EXPECT_EQ(clock.sleeps().size(), 5u);
    EXPECT_THAT(file_names(p.requests_dir()), IsEmpty());

    // The helper comes up after the wait has given up: the request is gone,
    // so the change the user was told failed is not made after all.
    ASSERT_TRUE(shell.held);
    auto outcome = run_process(*shell.held);
    ASSERT_TRUE(std::holds_alternative<ProcessResult>(outcome));
    EXPECT_EQ(std::get<ProcessResult>(outcome).exit_code, 1u);
    EXPECT_EQ(p.bytes(RegistryRoot::Hklm64, kApprovedRunSubkey, "Tool"), test::kApprovalEnabledBytes);
    const auto left = file_names(p.requests_dir());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_THAT(left[0], ::testing::EndsWith(".result.json"));
    EXPECT_THAT(read_file(p.requests_dir() / left[0]), ::testing::HasSubstr("读取启动项请求失败："));
}

// ---- Under Windows: the helper started through the system's "runas"

// The helper is another process, for which the test's own registry is no
// registry: it runs on the system's, and finds the startup folders of a
// temporary profile through the environment it inherits.
class StartupRunasTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        GTEST_SKIP() << "on this machine the window's end-to-end test starts the program as its helper";
#else
        if (!fs::exists(helper)) GTEST_SKIP() << "the helper program is not built";
        for (const char* name : {"APPDATA", "PROGRAMDATA"}) {
            const std::wstring wide(name, name + std::strlen(name));
            std::wstring old(32768, L'\0');
            const DWORD n =
                ::GetEnvironmentVariableW(wide.c_str(), old.data(), static_cast<DWORD>(old.size()));
            if (n > 0 && n < old.size()) saved_.emplace_back(wide, old.substr(0, n));
        }
        const fs::path roaming = dir / "roaming", programdata = dir / "programdata";
        ::SetEnvironmentVariableW(L"APPDATA", roaming.c_str());
        ::SetEnvironmentVariableW(L"PROGRAMDATA", programdata.c_str());
        env.set("APPDATA", path_text(roaming));
        env.set("PROGRAMDATA", path_text(programdata));
        set_windows_environment_for_testing(&env);
        options.executable = [this] { return std::variant<std::string, OsError>(path_text(helper)); };
        options.requests_dir = dir / "requests";
        set_elevated_startup_options_for_testing(options);
#endif
    }
    void TearDown() override {
#ifdef _WIN32
        set_elevated_startup_options_for_testing(std::nullopt);
        set_windows_environment_for_testing(nullptr);
        for (const auto& [root, subkey, name] : made_)
            if (auto key = open_registry_key(root, subkey, RegistryAccess::Write); key.ok())
                key.value.delete_value(name);
        for (const std::string& id : ids_)
            system_registry().delete_tree(RegistryRoot::Hklm64,
                                          std::string(kDisabledStoreSubkey) + "\\" + id);
        ::SetEnvironmentVariableW(L"APPDATA", nullptr);
        ::SetEnvironmentVariableW(L"PROGRAMDATA", nullptr);
        for (const auto& [name, value] : saved_) ::SetEnvironmentVariableW(name.c_str(), value.c_str());
#endif
    }
    // A value of the system's registry, removed again when the test ends.
    void put(RegistryRoot root, std::string_view subkey, const std::string& name, const std::string& data) {
        auto key = create_registry_key(root, subkey);
        ASSERT_TRUE(key.ok()) << key.error;
        ASSERT_EQ(key.value.set_string(name, data), 0);
        made_.emplace_back(root, std::string(subkey), name);
    }
    void forget(RegistryRoot root, std::string_view subkey, const std::string& name) {
        made_.emplace_back(root, std::string(subkey), name);
    }
    std::optional<std::vector<std::uint8_t>> data(RegistryRoot root, std::string_view subkey,
                                                  std::string_view name) {
        auto key = open_registry_key(root, subkey);
        if (!key.ok()) return std::nullopt;
        auto v = key.value.query_value(name);
        if (!v.ok()) return std::nullopt;
        return v.value.data;
    }
    std::optional<std::uint8_t> state_byte(const StartupApprovalLocation& at) {
        auto bytes = data(at.root, at.subkey, at.value_name);
        if (!bytes || bytes->empty()) return std::nullopt;
        return bytes->front();
    }
    fs::path common_startup() const {
        return dir / "programdata" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
    }
    StartupItem item_named(const std::string& name, const std::string& source) {
        for (StartupItem& i : enumerate_startup_items())
            if (i.name == name && i.source == source) return i;
        ADD_FAILURE() << "not listed: " << name << " | " << source;
        return {};
    }

    test::TempDir dir;
    fs::path helper = test::test_tool("elevated_helper");
    WindowsEnvironment env;
    ElevatedStartupOptions options;
    std::string tag = "BrenvoRunas" + decimal(system_info().current_process_id());
    std::vector<std::tuple<RegistryRoot, std::string, std::string>> made_;
    std::vector<std::string> ids_;
    std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

// Each machine entry off and on again through the helper: the Run values of
// both views and the common folder's file by their StartupApproved state,
// a RunOnce value by a move into the machine's store and back.
TEST_F(StartupRunasTest, MachineEntriesSwitchedOffAndOnThroughTheHelper) {
    const auto hklm64 = RegistryRoot::Hklm64, hklm32 = RegistryRoot::Hklm32;
    const std::string run64 = tag + "64", run32 = tag + "32", once = tag + "Once", lnk = tag + ".lnk";
    put(hklm64, kRunSubkey, run64, "tool64.exe");
    put(hklm32, kRunSubkey, run32, "tool32.exe");
    put(hklm64, kRunOnceSubkey, once, "once.exe /x");
    write_file(common_startup() / lnk, "shortcut");
    forget(hklm64, kApprovedRunSubkey, run64);
    forget(hklm64, kApprovedRun32Subkey, run32);
    forget(hklm64, kApprovedFolderSubkey, lnk);
    const std::string once_id = registry_entry_id(hklm64, kRunOnceSubkey, once);
    ids_.push_back(once_id);
    const std::string once_entry = std::string(kDisabledStoreSubkey) + "\\" + once_id;

    auto by_state = [&](StartupApprovalLocation at) {
        return [this, at](bool on) { EXPECT_EQ(state_byte(at), on ? 0x02 : 0x03); };
    };
    const struct {
        std::string name, source;
        std::function<void(bool on)> check;
    } kinds[] = {
        {run64, "系统注册表 64 位 · Run", by_state({hklm64, std::string(kApprovedRunSubkey), run64})},
        {run32, "系统注册表 32 位 · Run", by_state({hklm64, std::string(kApprovedRun32Subkey), run32})},
        {tag, "公共启动文件夹",
         [&, state = by_state({hklm64, std::string(kApprovedFolderSubkey), lnk})](bool on) {
             state(on);
             EXPECT_EQ(read_file(common_startup() / lnk), "shortcut") << "the file stays";
         }},
        {once, "系统注册表 64 位 · RunOnce",
         [&](bool on) {
             EXPECT_EQ(data(hklm64, kRunOnceSubkey, once),
                       on ? std::optional(reg_sz_data("once.exe /x")) : std::nullopt);
             EXPECT_EQ(data(hklm64, once_entry, "Value"),
                       on ? std::nullopt : std::optional(reg_sz_data("once.exe /x")));
             EXPECT_FALSE(open_registry_key(RegistryRoot::Hkcu, once_entry).ok()) << "not the user's store";
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const StartupUpdate off = startup_operations(item_named(k.name, k.source), false);
        EXPECT_TRUE(off.ok) << off.message;
        EXPECT_EQ(off.message, "已禁用启动项：" + k.name);
        k.check(false);
        const std::string stored = k.name == once ? "系统注册表 64 位 · 已由本软件备份" : k.source;
        const StartupUpdate on = startup_operations(item_named(k.name, stored), true);
        EXPECT_TRUE(on.ok) << on.message;
        EXPECT_EQ(on.message, "已启用启动项：" + k.name);
        k.check(true);
    }
    EXPECT_THAT(file_names(dir / "requests"), IsEmpty());
}

// The two requests any program of the user could write, given to the helper
// as they are: refused, and nothing reaches a machine location.
TEST_F(StartupRunasTest, PlantedRestoresAreRefusedByTheHelper) {
    const std::string id = "0123456789abcdef";
    const std::string evil = tag + "Evil";
    forget(RegistryRoot::Hklm64, kRunSubkey, evil);
    const StartupOperation value{StartupOperationRegistryBackup{RegistryRoot::Hklm64, std::string(kRunSubkey),
                                                                evil, "\"C:\\Users\\Public\\evil.exe\" --pwn",
                                                                id, std::nullopt, true}};
    EXPECT_EQ(run_elevated_startup_operation(value, options), kRefusedNotInMachineStore);
    EXPECT_EQ(data(RegistryRoot::Hklm64, kRunSubkey, evil), std::nullopt);

    const fs::path planted = disabled_startup_dir() / (id + "-" + tag + ".lnk");
    const fs::path record = disabled_startup_dir() / (id + ".json");
    write_file(planted, "planted");
    const fs::path target = common_startup() / (tag + ".lnk");
    fs::create_directories(common_startup());
    const StartupOperation file{
        StartupOperationFolderBackup{id, tag, "公共启动文件夹", target, planted, record, std::nullopt, true}};
    EXPECT_EQ(run_elevated_startup_operation(file, options), kRefusedNotInMachineStore);
    EXPECT_THAT(file_names(common_startup()), IsEmpty());
    EXPECT_EQ(read_file(planted), "planted");
    fs::remove(planted);
    EXPECT_THAT(file_names(dir / "requests"), IsEmpty());
}

}  // namespace
}  // namespace brenvo
