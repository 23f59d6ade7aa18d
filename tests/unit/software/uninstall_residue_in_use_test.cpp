#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backend/software/uninstall.h"
#include "backend/software/uninstall_residue.h"
#include "backend/startup/shortcut_file.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "core/path_util.h"
#include "fakes/shell_link_file.h"
#include "fakes/test_registry.h"
#include "platform/registry.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "unit/software/uninstall_machine.h"

namespace brenvo {
namespace {

using test::kUninstall;
using test::UninstallMachine;
using test::write_file;

// A shell link whose link information names `target`: as the system's code
// page bytes ("?" past ASCII, as Windows writes what it cannot hold), or,
// with `wide`, in the Unicode fields too; with `environment`, only an
// environment block names it.
std::string shell_link(const std::string& target, bool wide, bool environment = false) {
    test::ShellLinkLayout s;
    if (environment) {
        s.environment_ansi = target;
        s.environment_unicode = target;
    } else {
        s.local_base = test::shell_link_detail::question_marks(target);
        if (wide) s.local_base_unicode = target;
    }
    return test::shell_link_bytes(s);
}

TEST(ShortcutTarget, ReadsTheLinkInformationOrTheEnvironmentBlock) {
    const std::string han = "C:\\\xe5\xba\x94\xe7\x94\xa8\\a.exe";  // C:\应用\a.exe
    EXPECT_EQ(shortcut_target(shell_link("C:\\App\\a.exe", false)), "C:\\App\\a.exe");
    EXPECT_EQ(shortcut_target(shell_link(han, true)), han);
    EXPECT_EQ(shortcut_target(shell_link("%LOCALAPPDATA%\\App\\a.exe", false, true)),
              "%LOCALAPPDATA%\\App\\a.exe");
    // Not a shell link, or cut short anywhere: no target, and nothing read past the end.
    const std::string whole = shell_link(han, true);
    for (std::size_t cut = 0; cut < whole.size() - 8; ++cut)
        EXPECT_EQ(shortcut_target(whole.substr(0, cut)), std::nullopt) << cut;
    EXPECT_EQ(shortcut_target("[InternetShortcut]\r\nURL=https://localhost/\r\n"), std::nullopt);
}

// A folder that another program still uses is never a residue, though the
// software list does not show that program: an Uninstall key the list hides
// (NoRemove 1, no DisplayName, no uninstall command) in any of the three
// views, or a startup item (a Run, RunOnce or policy value of any root, a
// startup-folder shortcut) whose program lies inside it. A startup value
// whose program is gone starts nothing and protects nothing.
TEST_F(UninstallMachine, AFolderAHiddenEntryOrAStartupItemUsesIsNeverAResidue) {
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    const std::filesystem::path vendor = local / "VendorX";
    on_c("Users\\u\\AppData\\Local\\VendorX\\main.exe");
    on_c("Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe");
    const std::string sync = "C:\\Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe";
    const std::string startup = "Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    const std::string policy = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
    SoftwareItem main = entry("VendorX", "Vendor X", "%LOCALAPPDATA%\\VendorX", "C:\\x.exe");
    list({main});

    struct Value {
        std::string name;
        std::variant<std::string, std::uint32_t> data;
    };
    struct Case {
        const char* what;
        RegistryRoot root;
        std::string key;
        std::vector<Value> values;
        std::string startup_file;  // a file of the user's startup folder, and its bytes
        std::string startup_bytes;
        bool offered;
    } cases[] = {
        {"entry with NoRemove, per user",
         RegistryRoot::Hkcu,
         kUninstall + "\\Sync",
         {{"DisplayName", "Sync"},
          {"UninstallString", sync + " /u"},
          {"NoRemove", 1u},
          {"InstallLocation", "%LOCALAPPDATA%\\VendorX\\Sync"}},
         "",
         "",
         false},
        {"entry without DisplayName, machine 64-bit",
         RegistryRoot::Hklm64,
         kUninstall + "\\Sync",
         {{"UninstallString", "\"" + sync + "\" /u"}},
         "",
         "",
         false},
        {"entry without uninstaller, machine 32-bit",
         RegistryRoot::Hklm32,
         kUninstall + "\\Sync",
         {{"DisplayName", "Sync"}, {"DisplayIcon", sync + ",0"}},
         "",
         "",
         false},
        {"Run value of the user",
         RegistryRoot::Hkcu,
         run,
         {{"Sync", "\"" + sync + "\" /min"}},
         "",
         "",
         false},
        {"RunOnce value of the machine",
         RegistryRoot::Hklm64,
         run_once,
         {{"Sync", "%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe"}},
         "",
         "",
         false},
        {"policy Run value, 32-bit view", RegistryRoot::Hklm32, policy, {{"", sync}}, "", "", false},
        {"startup shortcut", RegistryRoot::Hkcu, "", {}, "Sync.lnk", shell_link(sync, true), false},
        {"startup shortcut by its environment block",
         RegistryRoot::Hkcu,
         "",
         {},
         "Sync.LNK",
         shell_link("%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe", false, true),
         false},
        {"Run value of a program that is gone",
         RegistryRoot::Hkcu,
         run,
         {{"Gone", "C:\\Users\\u\\AppData\\Local\\VendorX\\Gone\\gone.exe"}},
         "",
         "",
         true},
        {"startup shortcut to elsewhere",
         RegistryRoot::Hkcu,
         "",
         {},
         "Other.lnk",
         shell_link("C:\\Program Files\\Other\\o.exe", false),
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::path file;
        if (!k.key.empty()) {
            auto key = create_registry_key(*store_, k.root, k.key);
            ASSERT_EQ(key.error, 0);
            for (const Value& v : k.values) {
                if (const auto* text = std::get_if<std::string>(&v.data))
                    ASSERT_EQ(key.value.set_string(v.name, *text), 0);
                else
                    ASSERT_EQ(key.value.set_dword(v.name, std::get<std::uint32_t>(v.data)), 0);
            }
        } else {
            file = on_c("Users\\u\\AppData\\Roaming\\" + startup + "\\" + k.startup_file, k.startup_bytes);
        }
        // The list still shows only the program being uninstalled.
        ASSERT_EQ(h.state()->software_items.size(), 1u);

        ResidueScanOutcome scan = residue_scan(main, residue_scope_for(*h.state(), main));
        ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
        const auto& paths = std::get<UninstallResult>(scan).residue_paths;
        EXPECT_EQ(std::count(paths.begin(), paths.end(), vendor), k.offered ? 1 : 0);

        if (!k.key.empty()) {
            const bool entry_key = k.key.rfind(kUninstall, 0) == 0;
            ASSERT_EQ(entry_key ? store_->delete_tree(k.root, k.key)
                                : store_->delete_value(k.root, k.key, k.values[0].name),
                      0);
        }
        if (!file.empty()) std::filesystem::remove(file);
    }
}

// A folder that a startup item still starts a program from is never a
// residue, however the item names it: through a host program that runs a
// file of the folder (rundll32's library, a script host's script, cmd /c),
// as an argument, by a shortcut that names it only in the Unicode names of
// its ID list, its code-page path, its relative path or its working folder,
// by a link in a startup folder, and while the item is switched off and its
// file waits in the store (where a shortcut's relative path still counts
// from its startup folder). What names a file that is not there, or a place
// elsewhere, keeps nothing.
TEST_F(UninstallMachine, AFolderAStartupItemStartsAFileFromIsNeverAResidue) {
    const std::string suite = "\xe6\x99\xb4\xe7\xa9\xba\xe7\xac\x94\xe8\xae\xb0";  // 晴空笔记
    const std::string suite_gbk = "\xc7\xe7\xbf\xd5\xb1\xca\xbc\xc7";
    const std::string home = "C:\\Program Files\\" + suite;
    const std::filesystem::path folder = c("Program Files\\" + suite);
    on_c("Program Files\\" + suite + "\\note.exe");
    on_c("Program Files\\" + suite + "\\sync\\sync.dll");
    on_c("Program Files\\" + suite + "\\sync\\run.vbs");
    on_c("Program Files\\" + suite + "\\sync\\job.ps1");
    on_c("Program Files\\" + suite + "\\sync\\sync.jar");
    on_c("Program Files\\Other\\o.dll");
    SoftwareItem main = entry("Suite", suite, home, "C:\\x.exe");
    list({main});
    const std::string startup_rel =
        "Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    const std::filesystem::path startup = c(startup_rel);
    const std::filesystem::path store = c("Users\\u\\AppData\\Local") / "brenvo" / "disabled-startup";
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
    const std::string policy = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
    auto link = [](auto&& fill) {
        test::ShellLinkLayout s;
        fill(s);
        return test::shell_link_bytes(s);
    };
    // A file of the user's startup folder, or one switched off into the store.
    auto startup_file = [&](const std::string& name, const std::string& bytes, bool stored) {
        const std::filesystem::path original = startup / path_from_utf8(name);
        if (!stored) return write_file(original, bytes);
        const std::string id = folder_entry_id(original);
        const std::filesystem::path backup = store / path_from_utf8(id + "-" + name);
        write_file(backup, bytes);
        write_file(store / (id + ".json"),
                   *serialize_startup_folder_backup(
                        {id, "Sync", "当前用户启动文件夹", path_text(original), path_text(backup)})
                        .json);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        bool offered;
    };
    auto value = [&](RegistryRoot root, const std::string& key, const std::string& data) {
        return [this, root, key, data] {
            auto k = create_registry_key(*store_, root, key);
            ASSERT_EQ(k.error, 0);
            ASSERT_EQ(k.value.set_string("Sync", data), 0);
        };
    };
    const std::string dll = home + "\\sync\\sync.dll";
    std::vector<Case> cases = {
        {"rundll32 of the user", value(RegistryRoot::Hkcu, run, "rundll32.exe \"" + dll + "\",Start"), false},
        {"rundll32 of the machine, unquoted",
         value(RegistryRoot::Hklm64, run, "C:\\Windows\\System32\\RUNDLL32.EXE " + dll + ",Start /q"), false},
        {"wscript with a variable",
         value(RegistryRoot::Hkcu, run_once,
               "wscript.exe //B \"%ProgramFiles%\\" + suite + "\\sync\\run.vbs\""),
         false},
        {"cmd /c of rundll32",
         value(RegistryRoot::Hklm32, policy, "cmd.exe /c rundll32 \"" + dll + "\",Start"), false},
        {"powershell -Command of a script",
         value(RegistryRoot::Hkcu, run,
               "powershell.exe -NoProfile -WindowStyle Hidden -Command \"& '" + home + "\\sync\\job.ps1'\""),
         false},
        {"javaw -jar", value(RegistryRoot::Hkcu, run, "javaw -Xmx64m -jar \"" + home + "\\sync\\sync.jar\""),
         false},
        {"an argument",
         value(RegistryRoot::Hkcu, run, "C:\\Tools\\agent.exe --config=\"" + home + "\\sync\\run.vbs\""),
         false},
        {"rundll32 of a library elsewhere",
         value(RegistryRoot::Hkcu, run, "rundll32.exe \"C:\\Program Files\\Other\\o.dll\",Start"), true},
        {"rundll32 of a library that is gone",
         value(RegistryRoot::Hkcu, run, "rundll32.exe \"" + home + "\\sync\\gone.dll\",Start"), true},
        {"shortcut to a script host",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkLayout& s) {
                              s.id_list_target = "C:\\Windows\\System32\\wscript.exe";
                              s.arguments = "\"" + home + "\\sync\\run.vbs\"";
                          }),
                          false);
         },
         false},
        {"shortcut by its ID list alone",
         [&] {
             startup_file("Sync.lnk",
                          link([&](test::ShellLinkLayout& s) { s.id_list_target = home + "\\note.exe"; }),
                          false);
         },
         false},
        {"shortcut by its relative path alone",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkLayout& s) {
                              s.relative_path = "..\\..\\..\\..\\..\\..\\..\\..\\..\\Program Files\\" +
                                                suite + "\\note.exe";
                          }),
                          false);
         },
         false},
        {"shortcut by its working folder",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkLayout& s) {
                              s.id_list_target = "C:\\Windows\\System32\\cmd.exe";
                              s.working_dir = home + "\\sync";
                          }),
                          false);
         },
         false},
        {"switched-off shortcut in the store",
         [&] {
             startup_file("Sync.lnk",
                          link([&](test::ShellLinkLayout& s) { s.id_list_target = home + "\\note.exe"; }),
                          true);
         },
         false},
        {"switched-off shortcut by its relative path",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkLayout& s) {
                              s.relative_path = "..\\..\\..\\..\\..\\..\\..\\..\\..\\Program Files\\" +
                                                suite + "\\note.exe";
                          }),
                          true);
         },
         false},
        {"shortcut to a relative path that leads elsewhere",
         [&] {
             startup_file("Sync.lnk", link([&](test::ShellLinkLayout& s) {
                              s.relative_path = "..\\Program Files\\" + suite + "\\note.exe";
                          }),
                          false);
         },
         true},
    };
#ifndef _WIN32
    // The code page is the profile's (GBK by default); links: Wine makes none.
    cases.push_back({"shortcut by its code-page path alone",
                     [&] {
                         startup_file("Sync.lnk", link([&](test::ShellLinkLayout& s) {
                                          s.local_base = "C:\\Program Files\\" + suite_gbk + "\\note.exe";
                                      }),
                                      false);
                     },
                     false});
    cases.push_back({"link in the startup folder",
                     [&] {
                         std::filesystem::create_directories(startup);
                         std::filesystem::create_symlink(folder / "note.exe", startup / "Note.exe");
                     },
                     false});
    cases.push_back({"switched-off link in the store",
                     [&] {
                         startup_file("Note.exe", "", true);
                         const std::string id = folder_entry_id(startup / "Note.exe");
                         const std::filesystem::path backup = store / (id + "-Note.exe");
                         std::filesystem::remove(backup);
                         std::filesystem::create_symlink(folder / "note.exe", backup);
                     },
                     false});
    cases.push_back({"link to a file elsewhere",
                     [&] {
                         std::filesystem::create_directories(startup);
                         std::filesystem::create_symlink(c("Program Files\\Other\\o.dll"), startup / "O.exe");
                     },
                     true});
#endif
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.make();
        ResidueScanOutcome scan = residue_scan(main, residue_scope_for(*h.state(), main));
        ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
        const auto& paths = std::get<UninstallResult>(scan).residue_paths;
        EXPECT_EQ(std::count(paths.begin(), paths.end(), folder), k.offered ? 1 : 0);
        for (RegistryRoot root : {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32})
            for (const std::string& key : {run, run_once, policy}) store_->delete_value(root, key, "Sync");
        std::filesystem::remove_all(startup);
        std::filesystem::remove_all(store);
    }
}

}  // namespace
}  // namespace brenvo
