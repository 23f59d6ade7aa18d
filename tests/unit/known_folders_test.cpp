#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(XdgEnvironment, RelativeXdgValuesAreIgnored) {
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
    setenv("XDG_DATA_HOME", "/abs/data", 1);
    const XdgEnvironment env = XdgEnvironment::from_process();
    EXPECT_EQ(env.config_home, "");
    EXPECT_EQ(env.data_home, "/abs/data");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

TEST(KnownFolderTable, OverridesTheProcessLookup) {
    KnownFolderTable table;
    table.set(KnownFolder::Desktop, "/fixture/desk");
    set_known_folders_for_testing(&table);
    EXPECT_EQ(known_folder_path(KnownFolder::Desktop), path("/fixture/desk"));
    EXPECT_EQ(known_folder_path(KnownFolder::Documents), std::nullopt);
    table.clear(KnownFolder::Desktop);
    EXPECT_EQ(known_folder_path(KnownFolder::Desktop), std::nullopt);
    set_known_folders_for_testing(nullptr);
    EXPECT_EQ(&known_folders() == &table, false);
}

class WindowsEnvironmentTest : public ::testing::Test {
protected:
    WindowsEnvironmentTest() { set_windows_environment_for_testing(&env_); }
    ~WindowsEnvironmentTest() override { set_windows_environment_for_testing(nullptr); }
    WindowsEnvironment env_;
};

TEST(WindowsEnvironmentProcessTable, IsEmptyWhateverTheLinuxEnvironmentHolds) {
    setenv("TEMP", "/tmp", 1);
    setenv("LOCALAPPDATA", "/tmp", 1);
    EXPECT_EQ(windows_environment().get("TEMP"), std::nullopt);
    EXPECT_EQ(windows_environment().get("LOCALAPPDATA"), std::nullopt);
    EXPECT_TRUE(windows_environment().variables().empty());
    EXPECT_EQ(expand_windows_environment("%TEMP%\\x"), "%TEMP%\\x");
    EXPECT_EQ(windows_env_folder("TEMP"), std::nullopt);
}

TEST_F(WindowsEnvironmentTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    env_.set("SystemRoot", "C:\\Windows");
    env_.set("SYSTEMROOT", "D:\\Win");
    env_.set("Path", "x");
    env_.set("a=b", "ignored");
    env_.set("", "ignored");
    EXPECT_EQ(env_.get("systemroot"), "D:\\Win");
    EXPECT_EQ(env_.variables(),
              (std::vector<std::pair<std::string, std::string>>{{"Path", "x"}, {"SystemRoot", "D:\\Win"}}));
    env_.unset("PATH");
    EXPECT_EQ(env_.get("Path"), std::nullopt);
}

TEST_F(WindowsEnvironmentTest, ExpansionFollowsExpandEnvironmentStrings) {
    env_.set("A", "v");
    env_.set("WinDir", "C:\\Windows");
    const std::pair<const char*, const char*> cases[] = {
        {"%A%", "v"},         {"%a%\\x", "v\\x"},       {"%WINDIR%\\Temp", "C:\\Windows\\Temp"},
        {"%NOPE%", "%NOPE%"}, {"%NOPE%A%", "%NOPE%A%"},  // scanning goes on after the unknown reference
        {"%A%%A%", "vv"},     {"50% off", "50% off"},   {"%%", "%%"},
        {"x%A", "x%A"},       {"%A%%", "v%"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(expand_windows_environment(in), out) << in;
}

TEST_F(WindowsEnvironmentTest, WindowsPathsMapOntoLocalFolders) {
    env_.set("LOCALAPPDATA", "/fixture/local");
    EXPECT_EQ(join_windows_subpath("/base", "a\\b\\c"), path("/base/a/b/c"));
    EXPECT_EQ(join_windows_subpath("/base", "\\a\\\\b\\"), path("/base/a/b"));
    EXPECT_EQ(join_windows_subpath("/base", "a/b"), path("/base/a/b"));

    EXPECT_EQ(windows_path_to_local(expand_windows_environment("%LOCALAPPDATA%\\Temp")),
              path("/fixture/local/Temp"));
    EXPECT_EQ(windows_env_folder("localappdata"), path("/fixture/local"));
    EXPECT_EQ(windows_env_folder("PROGRAMDATA"), std::nullopt);
    env_.set("TEMP", "Temp");  // relative: would follow the working directory
    EXPECT_EQ(windows_env_folder("TEMP"), std::nullopt);
    EXPECT_EQ(windows_path_to_local("C:\\Windows\\Temp"), std::nullopt);  // no drive mapping
    env_.map_drive('c', "/fixture/c");
    EXPECT_EQ(windows_path_to_local("C:\\Windows\\Temp"), path("/fixture/c/Windows/Temp"));
    EXPECT_EQ(windows_path_to_local("c:/x"), path("/fixture/c/x"));
    EXPECT_EQ(windows_path_to_local("\\\\?\\C:\\x"), path("/fixture/c/x"));
    EXPECT_EQ(windows_path_to_local("D:\\x"), std::nullopt);
    // ".." stops at the drive's root, as on Windows: never outside its folder.
    EXPECT_EQ(windows_path_to_local("C:\\..\\..\\etc"), path("/fixture/c/etc"));
    EXPECT_EQ(windows_path_to_local("C:\\Windows\\..\\.\\x"), path("/fixture/c/x"));
    EXPECT_EQ(windows_path_to_local("\\\\?\\C:\\..\\x"), path("/fixture/c/x"));
    for (const char* none :
         {"", "\\\\server\\share", "//server/share", "\\\\?\\UNC\\s\\x", "\\rooted", "\\\\.\\pipe"})
        EXPECT_EQ(windows_path_to_local(none), std::nullopt) << none;
    EXPECT_EQ(windows_path_to_local("rel\\x"), path("rel/x"));
}

}  // namespace
}  // namespace brenvo
