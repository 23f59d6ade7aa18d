#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_switch.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "fakes/startup_profile.h"
#include "platform/registry.h"
#include "platform/system_info.h"
#include "platform/win_env.h"
#include "support.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::file_names;
using test::read_file;
using test::write_file;
using ::testing::IsEmpty;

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
