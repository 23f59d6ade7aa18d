// The Linux stand-ins of the known folders and of the Windows environment:
// the XDG user directories, and a Windows table that never takes the Linux
// process environment. Neither exists in the Windows build.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/known_folders.h"
#include "platform/linux/folder_dialog.h"
#include "platform/win_env.h"
#include "support.h"

namespace brenvo {
namespace {

using std::filesystem::path;
using test::TempDir;

TEST(XdgKnownFolders, UserDirsFileWithHomeExpansionAndDefaults) {
    TempDir dir;
    const path home = dir / "home";
    test::write_file(dir / "cfg" / "user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                     "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
                     "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
                     "XDG_MUSIC_DIR=\"$HOME\"\n"
                     "XDG_PICTURES_DIR=relative/path\n"
                     "  XDG_VIDEOS_DIR = \"$HOME/My \\\"Videos\\\"\"\n");
    XdgKnownFolders folders({home.string(), (dir / "cfg").string(), (dir / "data").string()});

    EXPECT_EQ(folders.path(KnownFolder::Profile), home);
    EXPECT_EQ(folders.path(KnownFolder::Desktop), home / "桌面");
    EXPECT_EQ(folders.path(KnownFolder::Downloads), std::nullopt);  // set to the home folder: not set up
    EXPECT_EQ(folders.path(KnownFolder::Documents), path("/srv/docs"));
    EXPECT_EQ(folders.path(KnownFolder::Music), std::nullopt);
    EXPECT_EQ(folders.path(KnownFolder::Pictures), home / "Pictures");  // unusable line: the default
    EXPECT_EQ(folders.path(KnownFolder::Videos), home / "My \"Videos\"");
    EXPECT_EQ(folders.path(KnownFolder::Public), home / "Public");  // not in the file
    EXPECT_EQ(folders.path(KnownFolder::RoamingAppData), dir / "cfg");
    EXPECT_EQ(folders.path(KnownFolder::LocalAppData), dir / "data");
    EXPECT_EQ(folders.path(KnownFolder::Startup), std::nullopt);
    EXPECT_EQ(folders.path(KnownFolder::CommonStartup), std::nullopt);
}

// user-dirs.dirs holds a line for each of eight folders: one past 64 KiB is
// no such list and is not read; every folder then takes its default.
TEST(XdgKnownFolders, AUserDirsFilePastItsBoundIsNotRead) {
    TempDir dir;
    const path home = dir / "home";
    const std::string line = "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
    XdgKnownFolders folders({home.string(), (dir / "cfg").string(), (dir / "data").string()});
    test::write_file(dir / "cfg" / "user-dirs.dirs", line + std::string((64u << 10) - line.size(), '\n'));
    EXPECT_EQ(folders.path(KnownFolder::Desktop), home / "桌面") << "at the bound";
    test::write_file(dir / "cfg" / "user-dirs.dirs", line + std::string((64u << 10) - line.size() + 1, '\n'));
    EXPECT_EQ(folders.path(KnownFolder::Desktop), home / "Desktop");
}

TEST(XdgKnownFolders, WithoutXdgSettingsTheStandardPlaces) {
    XdgKnownFolders folders({"/home/u/", "", ""});
    EXPECT_EQ(folders.path(KnownFolder::Profile), path("/home/u"));
    EXPECT_EQ(folders.path(KnownFolder::RoamingAppData), path("/home/u/.config"));
    EXPECT_EQ(folders.path(KnownFolder::LocalAppData), path("/home/u/.local/share"));
    EXPECT_EQ(folders.path(KnownFolder::Desktop), path("/home/u/Desktop"));
    EXPECT_EQ(folders.path(KnownFolder::Downloads), path("/home/u/Downloads"));

    XdgKnownFolders homeless({"", "", ""});
    for (KnownFolder f :
         {KnownFolder::Profile, KnownFolder::Desktop, KnownFolder::LocalAppData, KnownFolder::RoamingAppData})
        EXPECT_EQ(homeless.path(f), std::nullopt);
}

// The user's profile is the Windows profile's user folder, which the
// folder dialog opens at: never the Linux home folder where a profile is set.
TEST(XdgKnownFolders, TheProfileIsTheWindowsProfilesUserFolder) {
    XdgKnownFolders folders({"/home/u", "", "", "/srv/profile/C/Users/tester/"});
    EXPECT_EQ(folders.path(KnownFolder::Profile), path("/srv/profile/C/Users/tester"));
    EXPECT_EQ(XdgKnownFolders({"/home/u", "", "", ""}).path(KnownFolder::Profile), path("/home/u"));

    WindowsEnvironment env;
    env.set("USERPROFILE", "C:\\Users\\tester");
    env.map_drive('C', "/srv/profile/C");
    set_windows_environment_for_testing(&env);
    const XdgEnvironment read = XdgEnvironment::from_process();
    set_windows_environment_for_testing(nullptr);
    EXPECT_EQ(read.profile_folder, "/srv/profile/C/Users/tester");

    KnownFolderTable table;
    table.set(KnownFolder::Profile, "/srv/profile/C/Users/tester");
    set_known_folders_for_testing(&table);
    const ProcessStart start = folder_dialog_start("选择重复文件扫描位置");
    set_known_folders_for_testing(nullptr);
    EXPECT_EQ(std::filesystem::path(start.program).filename(), "brenvo-folder-picker");
    EXPECT_EQ(start.args, (std::vector<std::string>{"选择重复文件扫描位置", "/srv/profile/C/Users/tester"}));
}

TEST(XdgEnvironment, RelativeXdgValuesAreIgnored) {
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    setenv("XDG_DATA_HOME", "/abs/data", 1);
    const XdgEnvironment env = XdgEnvironment::from_process();
    EXPECT_EQ(env.config_home, "");
    EXPECT_EQ(env.data_home, "/abs/data");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

TEST(WindowsEnvironmentProcessTable, IsEmptyWhateverTheLinuxEnvironmentHolds) {
    setenv("TEMP", "/tmp", 1);
    setenv("LOCALAPPDATA", "/tmp", 1);
    EXPECT_EQ(windows_environment().get("TEMP"), std::nullopt);
    EXPECT_EQ(windows_environment().get("LOCALAPPDATA"), std::nullopt);
    EXPECT_TRUE(windows_environment().variables().empty());
    EXPECT_EQ(expand_windows_environment("%TEMP%\\x"), "%TEMP%\\x");
    EXPECT_EQ(windows_env_folder("TEMP"), std::nullopt);
}

}  // namespace
}  // namespace brenvo
