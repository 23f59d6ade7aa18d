#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_switch.h"
#include "backend/wiring/helper_modes.h"
#include "fakes/fake_system.h"
#include "fakes/startup_profile.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system_info.h"
#include "support.h"
#include "test_paths.h"
#include "unit/startup/startup_items_fixture.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::approved_run;
using test::file_names;
using test::read_file;
using test::write_file;
using ::testing::IsEmpty;
using ::testing::StartsWith;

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

}  // namespace
}  // namespace brenvo
