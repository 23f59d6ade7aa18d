// The Windows environment and the known folders on Windows, each checked
// against a second route: the environment API and the older shell call.
#include <windows.h>
// (after windows.h)
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/known_folders.h"
#include "platform/win32/wide.h"
#include "platform/win_env.h"

namespace brenvo {
namespace {

namespace stdfs = std::filesystem;

// Set before main, so before the table's first use reads the process block.
const bool g_variable_set = ::SetEnvironmentVariableW(L"Brenvo_Test_\u00c4", L"\u503c \u2713 C:\\x") != 0;

std::optional<std::string> api_variable(const wchar_t* name) {
    wchar_t buf[32767];
    const DWORD n = ::GetEnvironmentVariableW(name, buf, 32767);
    if (n == 0 || n >= 32767) return std::nullopt;
    return win::narrow(std::wstring_view(buf, n));
}

TEST(WindowsEnvironmentTable, IsTheProcessEnvironment) {
    ASSERT_TRUE(g_variable_set);
    WindowsEnvironment& env = windows_environment();
    EXPECT_EQ(env.get("BRENVO_TEST_\xc3\xa4"), "\xe5\x80\xbc \xe2\x9c\x93 C:\\x");  // any case of the name
    for (const wchar_t* name : {L"SystemRoot", L"windir", L"TEMP", L"USERPROFILE", L"APPDATA",
                                L"LOCALAPPDATA", L"ProgramData", L"PATH"}) {
        SCOPED_TRACE(win::narrow(name));
        ASSERT_TRUE(api_variable(name));
        EXPECT_EQ(env.get(win::narrow(name)), api_variable(name));
    }
    // The block's "=C:=C:\..." entries (a drive's current folder) are not variables.
    for (const auto& [name, value] : env.variables()) EXPECT_EQ(name.find('='), std::string::npos) << name;

    // A test table stands in for the process table, and goes again.
    WindowsEnvironment mine;
    mine.set("SystemRoot", "D:\\Elsewhere");
    set_windows_environment_for_testing(&mine);
    EXPECT_EQ(expand_windows_environment("%SYSTEMROOT%\\x"), "D:\\Elsewhere\\x");
    set_windows_environment_for_testing(nullptr);
    EXPECT_EQ(windows_environment().get("SystemRoot"), api_variable(L"SystemRoot"));
}

TEST(WindowsEnvironmentTable, ExpandsAsTheSystemDoes) {
    for (const char* text :
         {"%SystemRoot%\\system32", "%systemroot%", "a%TEMP%b%windir%c", "%BRENVO_NO_SUCH%\\x", "100%", "%%",
          "x%BRENVO_NO_SUCH%y%TEMP%", "%TEMP", "plain"}) {
        SCOPED_TRACE(text);
        wchar_t buf[4096];
        const DWORD n = ::ExpandEnvironmentStringsW(win::widen(text).c_str(), buf, 4096);
        ASSERT_GT(n, 0u);
        EXPECT_EQ(expand_windows_environment(text), win::narrow(std::wstring_view(buf, n - 1)));
    }
}

TEST(WindowsEnvironmentTable, PathsAreTheSystemsOwn) {
    struct Case {
        const char* text;
        std::optional<std::wstring> path;
    };
    const Case cases[] = {
        {"C:\\Windows", L"C:\\Windows"},
        {"c:/a/./b/../c", L"C:\\a\\c"},
        {"C:\\..\\..\\x", L"C:\\x"},  // never above the drive's root
        {"C:", L"C:\\"},
        {"\\\\?\\D:\\long", L"D:\\long"},
        {"C:\\\xe7\x94\xa8\xe6\x88\xb7\\\xe6\x96\x87\xe6\xa1\xa3", L"C:\\\u7528\u6237\\\u6587\u6863"},
        {"sub\\dir", L"sub\\dir"},  // relative stays relative
        {"\\\\server\\share\\x", std::nullopt},
        {"\\\\?\\UNC\\server\\share", std::nullopt},
        {"\\rest", std::nullopt},
        {"/rest", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<stdfs::path> got = windows_path_to_local(c.text);
        ASSERT_EQ(got.has_value(), c.path.has_value());
        if (got) {
            EXPECT_EQ(got->native(), *c.path);
        }
    }
    EXPECT_EQ(windows_environment().drive_folder('c'), stdfs::path(L"C:\\"));

    // A variable naming a folder gives that folder, which the system finds.
    const std::optional<stdfs::path> root = windows_env_folder("SystemRoot");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->is_absolute());
    const DWORD attributes = ::GetFileAttributesW(root->c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(windows_env_folder("BRENVO_NO_SUCH"));
}

std::optional<stdfs::path> shell_folder(int csidl) {
    wchar_t buf[MAX_PATH];
    if (FAILED(::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return std::nullopt;
    return stdfs::path(buf);
}

TEST(WindowsKnownFolders, MatchTheShellsOlderCallAndTheEnvironment) {
    const std::pair<KnownFolder, int> by_csidl[] = {
        {KnownFolder::Profile, CSIDL_PROFILE},        {KnownFolder::Desktop, CSIDL_DESKTOPDIRECTORY},
        {KnownFolder::Documents, CSIDL_PERSONAL},     {KnownFolder::Music, CSIDL_MYMUSIC},
        {KnownFolder::Pictures, CSIDL_MYPICTURES},    {KnownFolder::Videos, CSIDL_MYVIDEO},
        {KnownFolder::RoamingAppData, CSIDL_APPDATA}, {KnownFolder::LocalAppData, CSIDL_LOCAL_APPDATA},
        {KnownFolder::Startup, CSIDL_STARTUP},        {KnownFolder::CommonStartup, CSIDL_COMMON_STARTUP},
    };
    for (const auto& [folder, csidl] : by_csidl) {
        SCOPED_TRACE(csidl);
        const std::optional<stdfs::path> ours = known_folder_path(folder);
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours, shell_folder(csidl));
    }
    const std::pair<KnownFolder, const wchar_t*> by_variable[] = {
        {KnownFolder::Profile, L"USERPROFILE"},
        {KnownFolder::RoamingAppData, L"APPDATA"},
        {KnownFolder::LocalAppData, L"LOCALAPPDATA"},
        {KnownFolder::Public, L"PUBLIC"},
    };
    for (const auto& [folder, name] : by_variable) {
        SCOPED_TRACE(win::narrow(name));
        const std::optional<std::string> value = api_variable(name);
        ASSERT_TRUE(value);
        EXPECT_EQ(known_folder_path(folder), win::path_from_utf8(*value));
    }
    const std::optional<stdfs::path> downloads = known_folder_path(KnownFolder::Downloads);
    ASSERT_TRUE(downloads);
    EXPECT_TRUE(downloads->is_absolute());

    // A test table stands in for the shell, and goes again.
    KnownFolderTable table;
    table.set(KnownFolder::Desktop, L"D:\\Desk");
    set_known_folders_for_testing(&table);
    EXPECT_EQ(known_folder_path(KnownFolder::Desktop), stdfs::path(L"D:\\Desk"));
    EXPECT_FALSE(known_folder_path(KnownFolder::Music));
    set_known_folders_for_testing(nullptr);
    EXPECT_EQ(known_folder_path(KnownFolder::Desktop), shell_folder(CSIDL_DESKTOPDIRECTORY));
}

// Each folder at its place in Wine's default profile (in its spelling,
// "StartUp" too), so one folder answering for another (Downloads as
// Documents) fails where comparing with the shell's older call cannot see
// it: Downloads has no such call.
TEST(WindowsKnownFolders, EachIsItsOwnPlaceInTheDefaultProfile) {
    const std::optional<std::string> user = api_variable(L"USERNAME");
    ASSERT_TRUE(user);
    const stdfs::path profile = stdfs::path(L"C:\\users") / win::path_from_utf8(*user);
    const stdfs::path roaming = profile / L"AppData\\Roaming";
    const std::pair<KnownFolder, stdfs::path> places[] = {
        {KnownFolder::Profile, profile},
        {KnownFolder::Desktop, profile / L"Desktop"},
        {KnownFolder::Documents, profile / L"Documents"},
        {KnownFolder::Downloads, profile / L"Downloads"},
        {KnownFolder::Music, profile / L"Music"},
        {KnownFolder::Pictures, profile / L"Pictures"},
        {KnownFolder::Videos, profile / L"Videos"},
        {KnownFolder::Public, L"C:\\users\\Public"},
        {KnownFolder::RoamingAppData, roaming},
        {KnownFolder::LocalAppData, profile / L"AppData\\Local"},
        {KnownFolder::Startup, roaming / L"Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
        {KnownFolder::CommonStartup, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp"},
    };
    std::vector<std::wstring> seen;
    for (const auto& [folder, place] : places) {
        SCOPED_TRACE(place.string());
        const std::optional<stdfs::path> ours = known_folder_path(folder);
        ASSERT_TRUE(ours);
        EXPECT_EQ(*ours, place);
        std::wstring folded = ours->wstring();
        for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(c));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), folded), 0) << "two folders at one place";
        seen.push_back(folded);
    }
}

}  // namespace
}  // namespace brenvo
