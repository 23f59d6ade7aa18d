#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include "platform/win_env.h"
#include "support.h"

namespace brenvo {
namespace {

using std::filesystem::path;
using test::TempDir;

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
    EXPECT_EQ(join_windows_subpath("/base", "a\\b\\c"), path("/base/a/b/c"));
    EXPECT_EQ(join_windows_subpath("/base", "\\a\\\\b\\"), path("/base/a/b"));
    EXPECT_EQ(join_windows_subpath("/base", "a/b"), path("/base/a/b"));
    EXPECT_EQ(join_windows_subpath("/base", "照片\\二月"), path("/base") / path(u8"照片") / path(u8"二月"));

    env_.set("TEMP", "Temp");  // relative: would follow the working directory
    EXPECT_EQ(windows_env_folder("TEMP"), std::nullopt);
    env_.map_drive('c', "/fixture/c");
    EXPECT_EQ(windows_path_to_local("C:\\Windows\\Temp"), path("/fixture/c/Windows/Temp"));
    EXPECT_EQ(windows_path_to_local("c:/x"), path("/fixture/c/x"));
    EXPECT_EQ(windows_path_to_local("\\\\?\\C:\\x"), path("/fixture/c/x"));
    EXPECT_EQ(windows_path_to_local("C:\\用户\\文档"), path("/fixture/c") / path(u8"用户") / path(u8"文档"));
    // ".." stops at the drive's root, as on Windows: never outside its folder.
    EXPECT_EQ(windows_path_to_local("C:\\..\\..\\etc"), path("/fixture/c/etc"));
    EXPECT_EQ(windows_path_to_local("C:\\Windows\\..\\.\\x"), path("/fixture/c/x"));
    EXPECT_EQ(windows_path_to_local("\\\\?\\C:\\..\\x"), path("/fixture/c/x"));
    for (const char* none :
         {"", "\\\\server\\share", "//server/share", "\\\\?\\UNC\\s\\x", "\\rooted", "\\\\.\\pipe"})
        EXPECT_EQ(windows_path_to_local(none), std::nullopt) << none;
    EXPECT_EQ(windows_path_to_local("rel\\x"), path("rel/x"));
}

// Where a drive has no folder mapped and what a path starting at "/" is
// differ: here a drive is itself, and "/x" is the root of the current drive.
TEST_F(WindowsEnvironmentTest, UnmappedDrivesAndSlashPaths) {
#ifdef _WIN32
    env_.set("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    EXPECT_EQ(windows_path_to_local(expand_windows_environment("%LOCALAPPDATA%\\Temp")),
              path("C:\\Users\\u\\AppData\\Local\\Temp"));
    EXPECT_EQ(windows_env_folder("localappdata"), path("C:\\Users\\u\\AppData\\Local"));
    EXPECT_EQ(windows_path_to_local("d:\\x"), path("D:\\x"));
    EXPECT_EQ(windows_path_to_local("/fixture/local"), std::nullopt);
#else
    env_.set("LOCALAPPDATA", "/fixture/local");
    EXPECT_EQ(windows_path_to_local(expand_windows_environment("%LOCALAPPDATA%\\Temp")),
              path("/fixture/local/Temp"));
    EXPECT_EQ(windows_env_folder("localappdata"), path("/fixture/local"));
    EXPECT_EQ(windows_path_to_local("D:\\x"), std::nullopt);  // no drive mapping
#endif
    EXPECT_EQ(windows_env_folder("PROGRAMDATA"), std::nullopt);
}

}  // namespace
}  // namespace brenvo
