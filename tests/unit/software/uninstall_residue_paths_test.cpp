#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "backend/software/uninstall.h"
#include "backend/software/uninstall_residue.h"
#include "core/path_util.h"
#include "platform/utf8_path.h"
#include "unit/software/uninstall_machine.h"

namespace brenvo {
namespace {

using test::kUninstall;
using test::UninstallMachine;

// ---- Which residue paths are taken ------------------------------------------

TEST_F(UninstallMachine, SafeResiduePaths) {
    SoftwareItem self = entry("Self", "Self", "", "C:\\x.exe", false);
    SoftwareItem other =
        entry("Other", "Other", "C:\\Users\\u\\AppData\\Local\\Programs\\Other", "C:\\o.exe", false);
    list({self, other});
    const ResidueScope scope = residue_scope_for(*h.state(), self);
    struct Case {
        std::filesystem::path path;
        bool safe;
    };
    std::vector<Case> cases = {
        {c("Program Files\\App"), true},
        {c("ProgramData\\App\\Sub"), true},
        {c("Program Files"), false},                       // a base itself
        {c("Users\\u\\AppData"), false},                   // around two bases
        {dir_ / "D" / "Games" / "App", false},             // outside every base
        {c("Users\\u\\AppData\\Local\\Programs"), false},  // holds another program
        {c("Users\\u\\AppData\\Local\\Programs\\Other"), false},
        {c("Users\\u\\AppData\\Local\\Programs\\Other\\Plugin"), true},
        {c("Users\\u\\AppData\\Local\\brenvo"), false},  // our own data folder
        {c("Users\\u\\AppData\\Local\\brenvo\\safety\\quarantine"), false},
        {c(""), false},
        {"/", false},
        {"", false},
    };
#ifndef _WIN32
    // Where a link points decides (Wine makes no symbolic links).
    const std::filesystem::path outside = dir_ / "outside";
    std::filesystem::create_directories(outside);
    on_c("Users\\u\\AppData\\Roaming\\Real\\");
    std::filesystem::create_directory_symlink(outside, c("Users\\u\\AppData\\Roaming\\Escape"));
    std::filesystem::create_directory_symlink(c("Users\\u\\AppData\\Roaming\\Real"),
                                              c("Users\\u\\AppData\\Roaming\\Alias"));
    cases.push_back({c("Users\\u\\AppData\\Roaming\\Alias"), true});    // a link that stays inside
    cases.push_back({c("Users\\u\\AppData\\Roaming\\Escape"), false});  // a link out of it
    cases.push_back({c("Users\\u\\AppData\\Roaming\\Escape\\Sub"), false});
#endif
    for (const Case& k : cases) EXPECT_EQ(is_safe_residue_path(k.path, scope), k.safe) << k.path;
#ifndef _WIN32
    // A base that a variable puts outside the profile's drives holds no
    // residue: what lies there is the user's own (Windows has no such place).
    const std::filesystem::path elsewhere = dir_ / "elsewhere" / "ProgramData";
    std::filesystem::create_directories(elsewhere / "App");
    env_.set("ProgramData", elsewhere.string());
    EXPECT_FALSE(is_safe_residue_path(elsewhere / "App", scope));
    env_.set("ProgramData", "C:\\ProgramData");
    EXPECT_TRUE(is_safe_residue_path(c("ProgramData\\App"), scope));
#endif

    // Texts from the registry that climb out, or name more than one folder.
    const std::filesystem::path roaming = c("Users\\u\\AppData\\Roaming");
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    const std::filesystem::path data = c("ProgramData");
    const std::filesystem::path han = path_from_utf8(std::string_view("中"));
    const std::filesystem::path e_acute = path_from_utf8(std::string_view("é"));
    struct Named {
        const char* name;
        const char* location;
        std::vector<std::filesystem::path> expected;
    } named[] = {
        {"X", "%APPDATA%\\..\\..\\Documents", {}},
        {"X", "%LOCALAPPDATA%\\..\\Roaming\\App", {}},  // would land inside a base: refused all the same
        {"X", "C:\\Program Files\\.\\App", {}},
        {"X", "\"C:\\Program Files\\App\"", {c("Program Files\\App")}},
        {"..", "", {}},
        {"..\\..\\Documents", "", {}},
        {"C:evil", "", {}},
        // A name takes part from 2 bytes in UTF-8 on, counted after trimming.
        {"Q", "", {}},
        {" Q\t", "", {}},
        {"QQ", "", {data / "QQ", roaming / "QQ", local / "QQ"}},
        {" QQ ", "", {data / "QQ", roaming / "QQ", local / "QQ"}},
        {"é", "", {data / e_acute, roaming / e_acute, local / e_acute}},  // one letter, 2 bytes
        {"中", "", {data / han, roaming / han, local / han}},
        {"Foo Bar",
         "C:\\Users\\u\\AppData\\Local\\Foo Bar",
         {data / "Foo Bar", data / "FooBar", roaming / "Foo Bar", roaming / "FooBar", local / "Foo Bar",
          local / "FooBar"}},
        // ProgramData's folder of this name is this program's own: it keeps
        // the machine's switched-off startup files.
        {"brenvo", "", {roaming / "brenvo"}},
    };
    for (const Named& k : named) {
        SoftwareItem it = self;
        it.display_name = k.name;
        it.install_location = k.location;
        std::vector<std::filesystem::path> expected = k.expected;
        std::sort(expected.begin(), expected.end(), path_order_less);
        EXPECT_EQ(residue_candidates(it, scope), expected) << k.name << " / " << k.location;
    }
}

// Folders the system or many programs share are never residues, whatever
// an uninstalled program is called or says its folder is: not a shell
// folder nor one holding a shell folder, not a chain of well-known shared
// names below one, and not a folder holding another program's files.
TEST_F(UninstallMachine, SharedFoldersAreNeverResidues) {
    const std::filesystem::path roaming = c("Users\\u\\AppData\\Roaming");
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    const std::filesystem::path data = c("ProgramData");
    env_.set("TEMP", "C:\\Users\\u\\AppData\\Local\\Scratch\\Temp");
    env_.set("CommonProgramFiles", "C:\\Program Files\\Common Files");
    SoftwareItem self = entry("Self", "Self", "", "C:\\x.exe", false);
    // Siblings in one vendor folder: one known by its folder, one only by its uninstaller.
    SoftwareItem suite = entry("Suite", "Suite", "C:\\Program Files\\Vendor\\Suite",
                               "C:\\Program Files\\Vendor\\Suite\\u.exe", false);
    SoftwareItem tool = entry("Tool", "Tool", "", "\"C:\\ProgramData\\Maker\\Tool\\unins000.exe\" /S", false);
    SoftwareItem msi = entry("Msi", "Msi", "", "MsiExec.exe /X{1}", false);
    list({self, suite, tool, msi});
    const ResidueScope scope = residue_scope_for(*h.state(), self);
    struct Named {
        const char* name;
        const char* location;
        std::vector<std::filesystem::path> expected;
    } named[] = {
        {"Microsoft", "", {}},
        {"Windows", "", {}},
        {"Temp", "", {}},
        {"Programs", "", {}},
        {"Packages", "", {}},
        // The name itself is shared; its joined form is not.
        {"Start Menu", "", {data / "StartMenu", roaming / "StartMenu", local / "StartMenu"}},
        {"MICROSOFT", "", {}},                                     // Windows folder names know no letter case
        {"Scratch", "", {data / "Scratch", roaming / "Scratch"}},  // LOCALAPPDATA\Scratch holds TEMP
        {"X", "C:\\Program Files\\Common Files", {}},
        {"X", "C:\\Program Files\\Microsoft", {}},
        {"X", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", {}},
        {"X", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", {}},
        {"X", "C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps", {}},
        {"X", "C:\\Program Files\\Vendor", {}},  // holds Suite's folder
        {"X", "C:\\ProgramData\\Maker", {}},     // holds Tool's uninstaller
        {"X", "C:\\ProgramData\\Maker\\Tool", {}},
        // A program's own folder below a shared one is its own.
        {"X",
         "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\App",
         {roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "App"}},
        {"X",
         "C:\\Program Files\\Common Files\\Vendor\\App",
         {c("Program Files\\Common Files\\Vendor\\App")}},
        {"X", "C:\\Program Files\\Vendor\\Other", {c("Program Files\\Vendor\\Other")}},
        {"X", "C:\\ProgramData\\Maker\\Other", {c("ProgramData\\Maker\\Other")}},
    };
    for (const Named& k : named) {
        SoftwareItem it = self;
        it.display_name = k.name;
        it.install_location = k.location;
        std::vector<std::filesystem::path> expected = k.expected;
        std::sort(expected.begin(), expected.end(), path_order_less);
        EXPECT_EQ(residue_candidates(it, scope), expected) << k.name << " / " << k.location;
    }

    // The scan of a program named "Microsoft" finds nothing to move, though
    // all three folders (one holding both Startup folders) are there.
    for (const char* base : {"Users\\u\\AppData\\Roaming", "Users\\u\\AppData\\Local", "ProgramData"})
        on_c(std::string(base) + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\a.lnk");
    SoftwareItem ms = self;
    ms.display_name = "Microsoft";
    ResidueScanOutcome scan = residue_scan(ms, scope);
    ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
    EXPECT_TRUE(std::get<UninstallResult>(scan).residue_paths.empty());
}

// A vendor's folder holding a sibling product that the inventory knows by
// one place only: its install folder, its uninstaller or just its icon (an
// MSI product without InstallLocation). Uninstalling the vendor's main
// product never offers that folder, nor a folder holding the place.
TEST_F(UninstallMachine, AFolderAnotherEntryPointsIntoIsNeverAResidue) {
    const std::filesystem::path local = c("Users\\u\\AppData\\Local");
    on_c("Users\\u\\AppData\\Local\\VendorX\\main.exe");
    on_c("Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe");
    on_c("Users\\u\\AppData\\Local\\VendorX\\Sync\\uninst.exe");
    SoftwareItem main = entry("VendorX", "Vendor X", "%LOCALAPPDATA%\\VendorX", "C:\\x.exe", false);
    struct Sibling {
        const char* what;
        std::string location, uninstall, icon;
        bool offered;  // LOCALAPPDATA\VendorX
    } siblings[] = {
        {"install folder", "%LOCALAPPDATA%\\VendorX\\Sync", "MsiExec.exe /X{2}", "", false},
        {"uninstaller", "", "\"%LOCALAPPDATA%\\VendorX\\Sync\\uninst.exe\" /S", "", false},
        {"icon", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe", false},
        {"quoted icon with its index", "", "MsiExec.exe /X{2}",
         " \"%LOCALAPPDATA%\\VendorX\\Sync\\sync.exe\",0", false},
        {"icon by resource id", "", "MsiExec.exe /X{2}",
         "C:\\Users\\u\\AppData\\Local\\VendorX\\Sync\\sync.exe,-101", false},
        {"icon in the vendor folder itself", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\VendorX\\main.exe",
         false},
        {"icon naming the vendor folder", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\VendorX", false},
        // Places elsewhere, or that name no place here, protect nothing of it.
        {"icon elsewhere", "", "MsiExec.exe /X{2}", "%LOCALAPPDATA%\\Other\\o.exe,0", true},
        {"bare icon name", "", "MsiExec.exe /X{2}", "sync.exe,0", true},
        {"icon of an unknown variable", "", "MsiExec.exe /X{2}", "%NOWHERE%\\VendorX\\Sync\\sync.exe", true},
    };
    for (const Sibling& k : siblings) {
        SCOPED_TRACE(k.what);
        SoftwareItem sync = entry("VendorXSync", "VendorX Sync", k.location, k.uninstall, false);
        sync.display_icon = k.icon;
        list({main, sync});
        const ResidueScope scope = residue_scope_for(*h.state(), main);
        const std::vector<std::filesystem::path> candidates = residue_candidates(main, scope);
        EXPECT_EQ(std::count(candidates.begin(), candidates.end(), local / "VendorX"), k.offered ? 1 : 0);
        // The name folders elsewhere are still offered.
        EXPECT_EQ(std::count(candidates.begin(), candidates.end(), c("ProgramData\\VendorX")), 1);

        ResidueScanOutcome scan = residue_scan(main, scope);
        ASSERT_TRUE(std::holds_alternative<UninstallResult>(scan)) << std::get<std::string>(scan);
        const auto& paths = std::get<UninstallResult>(scan).residue_paths;
        EXPECT_EQ(std::count(paths.begin(), paths.end(), local / "VendorX"), k.offered ? 1 : 0);
    }
}

}  // namespace
}  // namespace brenvo
