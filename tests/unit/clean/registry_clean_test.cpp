#include "backend/clean/registry_clean.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "unit/clean/registry_machine.h"

namespace brenvo {
namespace {

using test::files_below;
using test::kUninstall;
using test::reg_tool;
using test::RegistryKeyClean;
using test::RegistryMachine;
using test::uninstall_path;
using test::utf16_file_text;
using test::write_file;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using Kind = RegistryKeyCleanOutcome::Kind;

// ---- The scan ----------------------------------------------------------

class RegistryScan : public RegistryMachine {};

TEST_F(RegistryScan, DecisionTable) {
    on_drive_c("Apps\\Present\\");
    on_drive_c("Apps\\Present\\uninst.exe");
    on_drive_c("Windows\\System32\\MsiExec.exe");
    on_drive_c("Tools\\helper.exe");
    on_drive_c("Quoted Tools\\qt.exe");
    on_drive_c("Locked\\App\\");
    write_file(dir_ / "cwd" / "cwdtool.exe", "MZ");
    write_file(dir_ / "cwd" / "relative" / "bin" / "rel.exe", "MZ");
    fs::FsFaults faults;
    faults.unreadable.insert((dir_ / "C" / "Locked" / "App").string());
    fs::set_fs_faults_for_testing(&faults);

    const char* gone = "C:\\Apps\\Gone";
    const char* gone_exe = "C:\\Apps\\Gone\\unins000.exe /S";
    const char* present_exe = "\"C:\\Apps\\Present\\uninst.exe\" /x";
    struct Case {
        const char* key;
        const char* name;
        const char* location;
        const char* quiet;
        const char* uninstall;
        bool reported;
    } cases[] = {
        // install folder: not recorded / empty / present / gone
        {"NoLocation", "c01", nullptr, nullptr, gone_exe, false},
        {"EmptyLocation", "c02", "  ", nullptr, gone_exe, false},
        {"PresentLocation", "c03", "C:\\Apps\\Present\\", nullptr, gone_exe, false},
        {"BothGone", "c04", gone, nullptr, gone_exe, true},
        {"UninstallerPresent", "c05", gone, nullptr, present_exe, false},
        // an uninstaller that names no program
        {"BlankUninstaller", "c06", gone, nullptr, "   ", true},
        {"NoUninstaller", "c07", gone, nullptr, nullptr, true},
        // programs without a folder: the system search path, never the working folder
        {"Msi", "c08", gone, nullptr, "MsiExec.exe /X{11111111-2222-3333-4444-555555555555}", false},
        {"MsiWithoutExtension", "c09", gone, nullptr, "MsiExec /X{11111111-2222-3333-4444-555555555555}",
         false},
        {"OnPath", "c10", gone, nullptr, "helper.exe --uninstall", false},
        {"OnQuotedPathEntry", "c11", gone, nullptr, "qt.exe /u", false},
        {"OnlyInWorkingFolder", "c12", gone, nullptr, "cwdtool.exe /u", true},
        {"RelativePathEntry", "c13", gone, nullptr, "rel.exe /u", true},
        // the install folder's own forms
        {"QuotedLocation", "c14", "\"C:\\Apps\\Present\"", nullptr, gone_exe, false},
        {"QuotedGoneLocation", "c15", "\"C:\\Apps\\Gone\"", nullptr, gone_exe, true},
        {"ExpandedLocation", "c16", "%AppsRoot%\\Present", nullptr, gone_exe, false},
        {"UnknownDrive", "c17", "D:\\App", nullptr, gone_exe, true},
        {"UnreadableLocation", "c18", "C:\\Locked\\App", nullptr, gone_exe, false},
        // the quiet uninstaller counts before the plain one
        {"QuietGone", "c19", gone, "C:\\Apps\\Gone\\q.exe /quiet", present_exe, true},
        {"QuietPresent", "c20", gone, "C:\\Apps\\Present\\uninst.exe /quiet", gone_exe, false},
        {"ExpandedUninstaller", "c21", gone, nullptr, "%AppsRoot%\\Present\\uninst.exe", false},
        // no name, no finding
        {"BlankName", "   ", gone, nullptr, gone_exe, false},
        {"NoName", nullptr, gone, nullptr, gone_exe, false},
    };
    for (const auto& c : cases)
        entry(RegistryRoot::Hkcu, c.key,
              {{"DisplayName", c.name},
               {"InstallLocation", c.location},
               {"QuietUninstallString", c.quiet},
               {"UninstallString", c.uninstall}});

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "cwd");
    RegistryScanOutcome out = scan_invalid_uninstall_entries({}, nullptr);
    std::filesystem::current_path(cwd);

    ASSERT_TRUE(out.ok()) << out.error;
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (c.reported) expected.push_back(c.key);
    std::vector<std::string> found;
    for (const auto& e : out.items) {
        found.push_back(e.registry_subkey.substr(kUninstall.size() + 1));
        EXPECT_EQ(e.registry_root, "HKCU");
        EXPECT_EQ(e.reason, "安装目录与卸载程序均不存在");
        EXPECT_EQ(e.registry_subkey, uninstall_path(found.back()));
    }
    EXPECT_EQ(found, expected);
    ASSERT_FALSE(out.items.empty());
    EXPECT_EQ(out.items[0].name, "c04");
}

TEST_F(RegistryScan, OrderByNameThenRootAndProgressPerRoot) {
    const std::initializer_list<std::pair<const char*, const char*>> gone = {
        {"InstallLocation", "C:\\Gone"}, {"UninstallString", "C:\\Gone\\u.exe"}};
    auto named = [&](RegistryRoot root, const char* key, const char* name) {
        entry(root, key, gone).set_string("DisplayName", name);
    };
    named(RegistryRoot::Hklm64, "Same", "Same Program");
    named(RegistryRoot::Hklm32, "Same", "Same Program");
    named(RegistryRoot::Hkcu, "Same", "Same Program");
    named(RegistryRoot::Hklm64, "z-first", "alpha");
    named(RegistryRoot::Hkcu, "b", "Beta");
    named(RegistryRoot::Hklm32, "a", "beta");  // equal names in lower case: by root text
    std::vector<std::pair<std::uint64_t, std::string>> reports;
    RegistryScanOutcome out = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view label) { reports.emplace_back(done, std::string(label)); },
        nullptr);
    ASSERT_TRUE(out.ok());
    std::vector<std::string> order;
    for (const auto& e : out.items) order.push_back(e.name + "@" + e.registry_root);
    EXPECT_THAT(order, ElementsAre("alpha@HKLM64", "Beta@HKCU", "beta@HKLM32", "Same Program@HKCU",
                                   "Same Program@HKLM32", "Same Program@HKLM64"));
    using R = std::pair<std::uint64_t, std::string>;
    EXPECT_THAT(reports, ElementsAre(R{0, "正在准备扫描注册表..."}, R{0, "HKEY_LOCAL_MACHINE"},
                                     R{1, "HKEY_LOCAL_MACHINE"}, R{1, "HKEY_LOCAL_MACHINE"},
                                     R{2, "HKEY_LOCAL_MACHINE"}, R{2, "HKEY_CURRENT_USER"},
                                     R{3, "HKEY_CURRENT_USER"}, R{3, "正在汇总注册表扫描结果..."}));

    // A root without an Uninstall key gives nothing and still counts its step.
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hklm32, kUninstall), 0);
    reports.clear();
    out = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view label) { reports.emplace_back(done, std::string(label)); },
        nullptr);
    EXPECT_EQ(out.items.size(), 4u);
    EXPECT_EQ(reports.size(), 8u);
}

TEST_F(RegistryScan, StopsWhenTheTokenIsSet) {
    entry(RegistryRoot::Hkcu, "App", {{"DisplayName", "App"}, {"InstallLocation", "C:\\Gone"}});
    CancelToken token;
    RegistryScanOutcome out = scan_invalid_uninstall_entries(
        [&](std::uint64_t done, std::string_view) {
            if (done == 2) token.cancel();
        },
        &token);
    EXPECT_EQ(out.error, "扫描已取消");
    EXPECT_TRUE(out.items.empty());
}

// ---- clean_registry_keys -----------------------------------------------

TEST_F(RegistryKeyClean, OnlyTheLastNameUnderUninstallIsTouched) {
    ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hkcu, "Software\\Vendor\\Victim").error, 0);
    entry(RegistryRoot::Hkcu, "Victim", {{"DisplayName", "Victim"}});
    auto sub = create_registry_key(*store_, RegistryRoot::Hkcu, uninstall_path("Victim\\Child"));
    ASSERT_EQ(sub.value.set_dword("v", 7), 0);

    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", "Software\\Vendor\\Victim");
    EXPECT_EQ(r.kind, Kind::Deleted) << r.error;
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, "Software\\Vendor\\Victim"));
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("Victim")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path().filename().string().size(), 17u);  // the compact time stamp
    const std::string text = utf16_file_text(files[0]);
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\" + uninstall_path("Victim") +
                                "]\r\n\"DisplayName\"=\"Victim\""));
    EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\" + uninstall_path("Victim\\Child") +
                                "]\r\n\"v\"=dword:00000007"));
}

// The backup's name comes from the key's name as UTF-8, whatever the
// system's narrow code page: 示例程序App keeps "App" and hashes its own
// bytes (e7 a4 ba e4 be 8b e7 a8 8b e5 ba 8f 41 70 70), whose SHA-256 begins
// ecc7524eba83.
TEST_F(RegistryKeyClean, ABackupOfAKeyNamedOutsideAsciiIsNamedFromItsUtf8Text) {
    entry(RegistryRoot::Hkcu, "示例程序App", {{"DisplayName", "示例程序"}});
    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("示例程序App"));
    EXPECT_EQ(r.kind, Kind::Deleted) << r.error;
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("示例程序App")));
    auto files = files_below(backups());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(path_to_utf8(files[0].filename()), "HKCU-App-ecc7524eba83.reg");
    EXPECT_THAT(utf16_file_text(files[0]), HasSubstr("\"DisplayName\"=\"示例程序\""));
}

TEST_F(RegistryKeyClean, BlankAndMissingKeysAreSkippedWithoutBackup) {
    for (const char* subkey : {"", "   ", "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ ",
                               "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nope"}) {
        ASSERT_EQ(create_registry_key(*store_, RegistryRoot::Hkcu, kUninstall).error, 0);
        RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", subkey);
        EXPECT_EQ(r.kind, Kind::Skipped) << "[" << subkey << "] " << r.error;
    }
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

TEST_F(RegistryKeyClean, MachineKeysNeedElevationAndUnknownRootsFail) {
    entry(RegistryRoot::Hklm64, "App", {{"DisplayName", "App"}});
    elevated_ = false;
    RegistryKeyCleanOutcome r = clean_registry_keys("HKLM64", uninstall_path("App"));
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_EQ(r.error, os_error_text(oserr::kAccessDenied));
    EXPECT_THAT(r.error, HasSubstr("(os error 5)"));
    EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path("App")));
    EXPECT_FALSE(std::filesystem::exists(backups()));

    for (const char* root : {"HKLM", "hkcu", "HKEY_CLASSES_ROOT"}) {
        r = clean_registry_keys(root, uninstall_path("App"));
        EXPECT_EQ(r.kind, Kind::Failed);
        EXPECT_EQ(r.error, std::string("未知注册表根：") + root);
    }
}

TEST_F(RegistryKeyClean, AFailedExportKeepsTheKey) {
    entry(RegistryRoot::Hkcu, "App", {{"DisplayName", "App"}});
    const std::string full = "HKEY_CURRENT_USER\\" + uninstall_path("App");
    struct Case {
        std::function<ProcessResult(const std::vector<std::string>&)> tool;
        std::string error;
    } cases[] = {
        {[](const auto&) {
             return ProcessResult{"", "  错误: 磁盘已满\r\n", 1};
         },
         "注册表备份失败：错误: 磁盘已满"},
        {[](const auto&) {
             return ProcessResult{"", "", 5};
         },
         "注册表备份失败：" + full},
        // Success claimed, no file left behind.
        {[](const auto&) {
             return ProcessResult{"操作成功完成。", "", 0};
         },
         "注册表备份失败：未写入备份文件 "},
        // An empty file is no backup either.
        {[](const std::vector<std::string>& args) {
             write_file(path_from_utf8(args.at(2)), "");
             return ProcessResult{"", "", 0};
         },
         "注册表备份失败：未写入备份文件 "},
    };
    for (const auto& c : cases) {
        register_program_standin("reg.exe", c.tool);
        RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("App"));
        EXPECT_EQ(r.kind, Kind::Failed);
        EXPECT_THAT(r.error, StartsWith(c.error));
        EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("App")));
    }
    fail_next_process_starts_for_testing(oserr::kFileNotFound, 1);
    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("App"));
    EXPECT_EQ(r.error, os_error_text(oserr::kFileNotFound));
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("App")));
}

TEST_F(RegistryKeyClean, ArgumentsViewsAndTheBackupName) {
    entry(RegistryRoot::Hklm64, "{A1B2}", {{"DisplayName", "64-bit"}});
    entry(RegistryRoot::Hklm32, "{A1B2}", {{"DisplayName", "32-bit"}});
    std::vector<std::vector<std::string>> calls;
    register_program_standin("reg.exe", [&](const std::vector<std::string>& args) {
        calls.push_back(args);
        ProcessStart start{reg_tool(), args, {}, {}};
        return std::get<ProcessResult>(run_process(start));
    });

    EXPECT_EQ(clean_registry_keys("HKLM32", uninstall_path("{A1B2}")).kind, Kind::Deleted);
    EXPECT_FALSE(key_exists(RegistryRoot::Hklm32, uninstall_path("{A1B2}")));
    EXPECT_TRUE(key_exists(RegistryRoot::Hklm64, uninstall_path("{A1B2}")));
    ASSERT_EQ(calls.size(), 1u);
    // The 32-bit view's key by its name in the 64-bit view, which its backup
    // then names too.
    const std::string full =
        "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\"
        "Uninstall\\{A1B2}";
    ASSERT_EQ(calls[0].size(), 5u);
    EXPECT_EQ(calls[0][0], "export");
    EXPECT_EQ(calls[0][1], full);
    EXPECT_EQ(path_from_utf8(calls[0][2]).filename(), "HKLM32-A1B2-3c682052191b.reg");
    EXPECT_EQ(calls[0][3], "/y");
    EXPECT_EQ(calls[0][4], "/reg:64");
    EXPECT_THAT(utf16_file_text(path_from_utf8(calls[0][2])),
                HasSubstr("WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{A1B2}]\r\n"
                          "\"DisplayName\"=\"32-bit\""));

    EXPECT_EQ(clean_registry_keys("HKEY_LOCAL_MACHINE", uninstall_path("{A1B2}")).kind, Kind::Deleted);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(path_from_utf8(calls[1][2]).filename(), "HKEY_LOCAL_MACHINE-A1B2-3c682052191b.reg");
    EXPECT_EQ(calls[1].back(), "/reg:64");
    EXPECT_THAT(utf16_file_text(path_from_utf8(calls[1][2])), HasSubstr("\"DisplayName\"=\"64-bit\""));

    entry(RegistryRoot::Hkcu, "{A1B2}", {});
    EXPECT_EQ(clean_registry_keys("HKEY_CURRENT_USER", uninstall_path("{A1B2}")).kind, Kind::Deleted);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].size(), 4u);  // no view switch for the user's hive
    EXPECT_EQ(calls[2][1], "HKEY_CURRENT_USER\\" + uninstall_path("{A1B2}"));
}

// A backup is restored as a user restores it: imported as it is, with no
// view switch (a double click does the same). Each key must come back into
// the view it was deleted from, and only there.
TEST_F(RegistryKeyClean, ABackupImportedAsItIsRestoresTheKeyIntoItsOwnView) {
    // reg.exe reads the registry itself: on Windows the system's, where the
    // fixture keeps a copy of each entry beside the sandbox's.
#ifdef _WIN32
    Registry& system = system_registry();
#else
    Registry& system = *store_;
#endif
    const std::string name = "{Brenvo Restore Test}";
    const RegistryRoot views[] = {RegistryRoot::Hklm64, RegistryRoot::Hklm32, RegistryRoot::Hkcu};
    for (const auto& [root_name, view] :
         {std::pair{"HKLM64", RegistryRoot::Hklm64}, std::pair{"HKLM32", RegistryRoot::Hklm32},
          std::pair{"HKCU", RegistryRoot::Hkcu}}) {
        SCOPED_TRACE(root_name);
        RegistryKey key = entry(view, name, {{"DisplayName", root_name}, {"InstallLocation", "C:\\Gone"}});
        ASSERT_EQ(key.create_subkey("Child").value.set_dword("v", 7), 0);
        ASSERT_EQ(clean_registry_keys(root_name, uninstall_path(name)).kind, Kind::Deleted);
        ASSERT_NE(system.check_key(view, uninstall_path(name), RegistryAccess::Read), 0);
        const std::vector<std::filesystem::path> files = files_below(backups());
        ASSERT_EQ(files.size(), 1u);

        auto outcome = run_process(
            ProcessStart{reg_tool(), {"import", path_to_utf8(files[0])}, {{kElevatedEnvName, "1"}}, {}});
        ASSERT_TRUE(std::holds_alternative<ProcessResult>(outcome));
        const ProcessResult& imported = std::get<ProcessResult>(outcome);
        EXPECT_EQ(imported.exit_code, 0u) << imported.stdout_bytes << imported.stderr_bytes;
        for (RegistryRoot v : views) {
            const bool restored = system.check_key(v, uninstall_path(name), RegistryAccess::Read) == 0;
            EXPECT_EQ(restored, v == view) << "in " << registry_root_label(v);
            if (!restored) continue;
            EXPECT_EQ(system.query_value(v, uninstall_path(name), "DisplayName").value.data,
                      reg_sz_data(root_name));
            EXPECT_EQ(system.query_value(v, uninstall_path(name + "\\Child"), "v").value.data,
                      reg_dword_data(7));
        }
        for (RegistryRoot v : views) system.delete_tree(v, uninstall_path(name));
        std::filesystem::remove_all(backups());
    }
}

// Records, at the moment a key is deleted, which backup files exist.
class ObservingRegistry : public Registry {
public:
    explicit ObservingRegistry(Registry& inner) : inner_(inner) {}
    std::function<void()> before_delete_tree;
    int check_key(RegistryRoot r, std::string_view p, RegistryAccess a) override {
        return inner_.check_key(r, p, a);
    }
    int create_key(RegistryRoot r, std::string_view p, bool* c) override {
        return inner_.create_key(r, p, c);
    }
    int delete_key(RegistryRoot r, std::string_view p) override { return inner_.delete_key(r, p); }
    int delete_tree(RegistryRoot r, std::string_view p) override {
        if (before_delete_tree) before_delete_tree();
        return inner_.delete_tree(r, p);
    }
    RegResult<RegistryValue> query_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return inner_.query_value(r, p, n);
    }
    int set_value(RegistryRoot r, std::string_view p, std::string_view n, std::uint32_t t,
                  const std::vector<std::uint8_t>& d) override {
        return inner_.set_value(r, p, n, t, d);
    }
    int delete_value(RegistryRoot r, std::string_view p, std::string_view n) override {
        return inner_.delete_value(r, p, n);
    }
    RegResult<std::string> enum_subkey(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return inner_.enum_subkey(r, p, i);
    }
    RegResult<RegistryValue> enum_value(RegistryRoot r, std::string_view p, std::uint32_t i) override {
        return inner_.enum_value(r, p, i);
    }
    RegResult<RegistryKeyInfo> query_info(RegistryRoot r, std::string_view p) override {
        return inner_.query_info(r, p);
    }
    RegResult<RegistryTree> read_tree(RegistryRoot r, std::string_view p) override {
        return inner_.read_tree(r, p);
    }

private:
    Registry& inner_;
};

TEST_F(RegistryKeyClean, TheBackupIsCompleteBeforeTheKeyGoes) {
    entry(RegistryRoot::Hkcu, "App", {{"DisplayName", "App"}, {"UninstallString", "C:\\App\\u.exe"}});
    ObservingRegistry observed(*store_);
    set_registry_for_testing(&observed);
    std::vector<std::string> backups_at_delete;
    observed.before_delete_tree = [&] {
        for (const auto& f : files_below(backups())) backups_at_delete.push_back(utf16_file_text(f));
    };
    EXPECT_EQ(clean_registry_keys("HKCU", uninstall_path("App")).kind, Kind::Deleted);
    ASSERT_EQ(backups_at_delete.size(), 1u);
    EXPECT_EQ(backups_at_delete[0],
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + uninstall_path("App") +
                  "]\r\n\"DisplayName\"=\"App\"\r\n\"UninstallString\"=\"C:\\\\App\\\\u.exe\"\r\n\r\n");
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("App")));

    // A deletion that fails leaves both the key and its backup.
    entry(RegistryRoot::Hkcu, "Held", {{"DisplayName", "Held"}});
    observed.before_delete_tree = [&] {
        store_->fail_next_operations(RegistryRoot::Hkcu, uninstall_path("Held"), 5);
    };
    RegistryKeyCleanOutcome r = clean_registry_keys("HKCU", uninstall_path("Held"));
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_EQ(r.error, os_error_text(oserr::kAccessDenied));
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("Held")));
    EXPECT_EQ(files_below(backups()).size(), 2u);
    set_registry_for_testing(store_.get());
}

}  // namespace
}  // namespace brenvo
