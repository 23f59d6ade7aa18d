#include "backend/startup/shortcut_file.h"

#include <gtest/gtest.h>

#include <string>

#include "backend/startup/startup_programs.h"
#include "fakes/shell_link_file.h"
#include "fakes/startup_profile.h"
#include "platform/code_page.h"
#include "support.h"
#include "test_paths.h"

namespace brenvo {
namespace {

using test::shell_link_bytes;
using test::ShellLinkLayout;

// C:\Program Files\代理套件\helper\h.exe, and its folder's name in GBK.
const std::string kHan = "C:\\Program Files\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\helper\\h.exe";
const std::string kHanGbk = "C:\\Program Files\\\xb4\xfa\xc0\xed\xcc\xd7\xbc\xfe\\helper\\h.exe";
const std::string kSuiteGbk = "\xb4\xfa\xc0\xed\xcc\xd7\xbc\xfe";
// As Wine writes it where its code page has no such characters.
const std::string kHanWine = "C:\\Program Files\\????\\helper\\h.exe";
// C:\Café\h.exe, and in code page 1252.
const std::string kCafe = "C:\\Caf\xc3\xa9\\h.exe";
const std::string kCafe1252 = "C:\\Caf\xe9\\h.exe";

std::optional<ShortcutFields> read(const ShellLinkLayout& link, unsigned code_page = 936) {
    return read_shortcut(shell_link_bytes(link), code_page);
}

// Every field the system resolves a shortcut from, each alone and beside the
// others, in each encoding the system writes it in.
TEST(ShortcutFile, EachFieldAsTheSystemWritesIt) {
    struct Case {
        const char* what;
        ShellLinkLayout link;
        unsigned code_page;
        ShortcutFields expected;
    };
    auto id_list = [](unsigned version, bool unicode_primary = false) {
        ShellLinkLayout s;
        s.id_list_target = kHan;
        s.id_list_extension_version = version;
        s.id_list_unicode_primary = unicode_primary;
        return s;
    };
    ShortcutFields by_id_list;
    by_id_list.id_list_path = kHan;
    std::vector<Case> cases = {
        {"ID list, extension blocks of Windows 8 and later", id_list(9), 936, by_id_list},
        {"ID list, extension blocks of Windows 7", id_list(8), 936, by_id_list},
        {"ID list, extension blocks of Vista", id_list(7), 936, by_id_list},
        {"ID list, extension blocks of XP and Wine", id_list(3), 936, by_id_list},
        {"ID list, names in UTF-16 in the items themselves", id_list(0, true), 936, by_id_list},
    };
    {
        // Without extension blocks only the code page's names are there.
        ShellLinkLayout s = id_list(0);
        s.id_list_code_page = {"Program Files", kSuiteGbk, "helper", "h.exe"};
        cases.push_back({"ID list, names in the code page only", s, 936, by_id_list});
    }
    {
        // The ID list first, its length read right, then the link information.
        ShellLinkLayout s = id_list(9);
        s.local_base = kHanWine;
        s.local_base_unicode = kHan;
        ShortcutFields f = by_id_list;
        f.local_path = kHan;
        f.local_path_unicode = true;
        cases.push_back({"ID list and the Unicode local path", s, 936, f});
    }
    {
        ShellLinkLayout s;
        s.local_base = kHanGbk;
        ShortcutFields f;
        f.local_path = kHan;
        cases.push_back({"code-page local path in GBK", s, 936, f});
        s.local_base = kCafe1252;
        f.local_path = kCafe;
        cases.push_back({"code-page local path in 1252", s, 1252, f});
    }
    {
        // A base path and a common suffix: the target is both.
        ShellLinkLayout s;
        s.local_base = "C:\\Program Files\\" + kSuiteGbk + "\\";
        s.common_suffix = "helper\\h.exe";
        ShortcutFields f;
        f.local_path = kHan;
        cases.push_back({"code-page base with its suffix", s, 936, f});
        s.local_base = "C:\\Program Files\\" + kSuiteGbk;
        cases.push_back({"code-page base without its separator", s, 936, f});
        s.common_suffix = "\\helper\\h.exe";
        cases.push_back({"code-page suffix with the separator", s, 936, f});
        s.common_suffix = "helper\\h.exe";
        s.local_base_unicode = "C:\\Program Files\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\";
        s.common_suffix_unicode = "helper\\h.exe";
        f.local_path_unicode = true;
        cases.push_back({"Unicode base with its Unicode suffix", s, 936, f});
        s.common_suffix_unicode.reset();
        cases.push_back({"Unicode base with only a code-page suffix", s, 936, f});
    }
    {
        ShellLinkLayout s;
        s.environment_ansi = "%ProgramFiles%\\????\\helper\\h.exe";
        s.environment_unicode =
            "%ProgramFiles%\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\helper\\h.exe";
        ShortcutFields f;
        f.environment_target = s.environment_unicode;
        cases.push_back({"environment block, both fields", s, 936, f});
        s.environment_unicode = "";
        s.environment_ansi = "%ProgramFiles%\\" + kSuiteGbk + "\\helper\\h.exe";
        f.environment_target =
            "%ProgramFiles%\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\helper\\h.exe";
        cases.push_back({"environment block, an empty Unicode field", s, 936, f});
    }
    {
        ShellLinkLayout s;
        s.name = "同步助手";
        s.relative_path = "..\\..\\..\\..\\..\\..\\..\\..\\..\\Program Files\\代理套件\\helper\\h.exe";
        s.working_dir = "C:\\Program Files\\代理套件\\helper";
        s.arguments = "--tray \"C:\\Program Files\\代理套件\\helper\\h.ini\"";
        s.icon_location = "C:\\Program Files\\代理套件\\helper\\h.ico";
        ShortcutFields f;
        f.relative_path = s.relative_path;
        f.working_dir = s.working_dir;
        f.arguments = s.arguments;
        cases.push_back({"string data in UTF-16", s, 936, f});
        // The same in the code page.
        s.unicode = false;
        s.name = "x";
        s.relative_path = "..\\Program Files\\" + kSuiteGbk + "\\h.exe";
        s.working_dir = "C:\\" + kSuiteGbk;
        s.arguments = "/s";
        s.icon_location.reset();
        f.relative_path = "..\\Program Files\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\h.exe";
        f.working_dir = "C:\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6";
        f.arguments = "/s";
        cases.push_back({"string data in the code page", s, 936, f});
        // Wine counts each text's NUL in; the text ends before it.
        s.nul_counted = true;
        cases.push_back({"string data in the code page, the NUL counted", s, 936, f});
        s.unicode = true;
        s.relative_path = "..\\h.exe";
        s.working_dir = "C:\\\xe4\xbb\xa3";
        f.relative_path = s.relative_path;
        f.working_dir = s.working_dir;
        cases.push_back({"string data in UTF-16, the NUL counted", s, 936, f});
    }
    {
        // Every field at once, with a large block before the environment block.
        ShellLinkLayout s = id_list(9);
        s.local_base = kHanWine;
        s.local_base_unicode = kHan;
        s.relative_path = "..\\h.exe";
        s.working_dir = "C:\\W";
        s.arguments = "-a";
        s.padding_block = 4000;
        s.environment_ansi = "%A%\\a.exe";
        ShortcutFields f = by_id_list;
        f.local_path = kHan;
        f.local_path_unicode = true;
        f.relative_path = "..\\h.exe";
        f.working_dir = "C:\\W";
        f.arguments = "-a";
        f.environment_target = "%A%\\a.exe";
        cases.push_back({"every field", s, 936, f});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ShortcutFields> got = read(c.link, c.code_page);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->local_path, c.expected.local_path);
        EXPECT_EQ(got->local_path_unicode, c.expected.local_path_unicode);
        EXPECT_EQ(got->id_list_path, c.expected.id_list_path);
        EXPECT_EQ(got->environment_target, c.expected.environment_target);
        EXPECT_EQ(got->relative_path, c.expected.relative_path);
        EXPECT_EQ(got->working_dir, c.expected.working_dir);
        EXPECT_EQ(got->arguments, c.expected.arguments);
    }
}

// The target the system finds: the Unicode local path, the ID list's, the
// environment block's, the code page's local path, in this order.
TEST(ShortcutFile, TheOneTargetPrefersTheUnicodeForms) {
    ShortcutFields f;
    EXPECT_EQ(shortcut_target(f), std::nullopt);
    f.local_path = kHanWine;
    EXPECT_EQ(shortcut_target(f), kHanWine);
    f.environment_target = "%P%\\e.exe";
    EXPECT_EQ(shortcut_target(f), "%P%\\e.exe");
    f.id_list_path = kHan;
    EXPECT_EQ(shortcut_target(f), kHan);
    f.local_path = "C:\\u.exe";
    f.local_path_unicode = true;
    EXPECT_EQ(shortcut_target(f), "C:\\u.exe");
    // A blank field names nothing and hides none behind it.
    f.local_path = " ";
    EXPECT_EQ(shortcut_target(f), kHan);
    f.id_list_path = "";
    EXPECT_EQ(shortcut_target(f), "%P%\\e.exe");
}

// What the ID list holds beyond a drive's files names no path here; an item
// that breaks the list leaves the list out and the rest is still read.
TEST(ShortcutFile, IdListsOfOtherPlacesOrDamagedOnes) {
    ShellLinkLayout s;
    s.id_list_target = kHan;
    const std::string good = test::shell_link_detail::id_list_items(s);
    struct Case {
        const char* what;
        std::string items;
    } cases[] = {
        // The control panel's CLSID in place of the computer's.
        {"another root",
         [&] {
             std::string t = good;
             t[4] = '\x21';
             return t;
         }()},
        // A network place's item where the drive stands.
        {"no drive",
         [&] {
             std::string t = good;
             t[0x14 + 2] = '\x41';
             return t;
         }()},
        {"a drive alone", good.substr(0, 0x14 + 0x19) + std::string(2, '\0')},
        // The first folder's item claims more bytes than the list holds.
        {"an item past the list's end",
         [&] {
             std::string t = good;
             t[0x14 + 0x19] = '\xF0';
             t[0x14 + 0x19 + 1] = '\x7F';
             return t;
         }()},
        {"no terminal item", good.substr(0, good.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellLinkLayout link;
        link.id_list_raw = c.items;
        link.local_base = "C:\\after\\list.exe";
        const std::optional<ShortcutFields> got = read(link);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->id_list_path, std::nullopt);
        EXPECT_EQ(got->local_path, "C:\\after\\list.exe");
    }
    // A name of "..", or one holding a separator, is no name of a path.
    for (const char* name : {"..", "a\\b"}) {
        ShellLinkLayout link;
        link.id_list_target = "C:\\x";
        std::string items = test::shell_link_detail::id_list_items(link);
        items.insert(items.size() - 2, test::shell_link_detail::file_entry_item(false, name, name, link));
        link.id_list_raw = items;
        link.id_list_target.reset();
        EXPECT_EQ(read(link)->id_list_path, std::nullopt) << name;
        // The same list with a plain name is read.
        link.id_list_raw =
            test::shell_link_detail::id_list_items(ShellLinkLayout{.id_list_target = "C:\\x\\y"});
        EXPECT_EQ(read(link)->id_list_path, "C:\\x\\y");
    }
    // The list's size ends it inside its last item, whose bytes go on after
    // it: nothing past the list's end is read as part of it.
    ShellLinkLayout whole;
    whole.id_list_target = "C:\\x\\y";
    std::string bytes = shell_link_bytes(whole);
    EXPECT_EQ(read_shortcut(bytes, 936)->id_list_path, "C:\\x\\y");
    const std::uint16_t size =
        static_cast<std::uint8_t>(bytes[0x4C]) | (static_cast<std::uint8_t>(bytes[0x4D]) << 8);
    const std::uint16_t shorter = static_cast<std::uint16_t>(size - 8);
    bytes[0x4C] = static_cast<char>(shorter & 0xFF);
    bytes[0x4D] = static_cast<char>(shorter >> 8);
    const std::optional<ShortcutFields> cut = read_shortcut(bytes, 936);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->id_list_path, std::nullopt);
}

// Cut anywhere before its string data ends, a shortcut is damaged and names
// nothing; cut inside its extra data, what came before is still read.
TEST(ShortcutFile, DamagedAndForeignFiles) {
    ShellLinkLayout s;
    s.id_list_target = kHan;
    s.local_base = kHanWine;
    s.local_base_unicode = kHan;
    s.arguments = "/min";
    const std::string head = shell_link_bytes(s);
    const std::size_t strings_end = head.size() - 4;  // before the terminal block
    s.environment_ansi = "%E%\\e.exe";
    const std::string whole = shell_link_bytes(s);
    for (std::size_t cut = 0; cut < strings_end; ++cut)
        EXPECT_EQ(read_shortcut(whole.substr(0, cut), 936), std::nullopt) << cut;
    for (std::size_t cut = strings_end; cut < whole.size() - 4; ++cut) {
        const std::optional<ShortcutFields> got = read_shortcut(whole.substr(0, cut), 936);
        ASSERT_TRUE(got) << cut;
        EXPECT_EQ(got->local_path, kHan);
        EXPECT_EQ(got->arguments, "/min");
        EXPECT_EQ(got->environment_target, std::nullopt) << cut;
    }
    EXPECT_EQ(read_shortcut(whole, 936)->environment_target, "%E%\\e.exe");
    EXPECT_EQ(read_shortcut("[InternetShortcut]\r\nURL=https://localhost/\r\n", 936), std::nullopt);
    std::string other_class = whole;
    other_class[4] = '\x02';
    EXPECT_EQ(read_shortcut(other_class, 936), std::nullopt);
}

// A shortcut file is read whole up to its bound: a target after a megabyte of
// other blocks is found; one byte more and the file is no shortcut.
TEST(ShortcutFile, FilesUpToTheirBound) {
    test::TempDir dir;
    ShellLinkLayout s;
    s.environment_unicode = "%LOCALAPPDATA%\\late\\a.exe";
    const std::size_t rest = shell_link_bytes(s).size();
    s.padding_block = kShortcutMaxBytes - rest;
    const std::filesystem::path file = dir / "big.lnk";
    test::write_file(file, shell_link_bytes(s));
    ASSERT_EQ(std::filesystem::file_size(file), kShortcutMaxBytes);
    const std::optional<ShortcutFields> at_bound = read_shortcut_file(file, 936);
    ASSERT_TRUE(at_bound);
    EXPECT_EQ(at_bound->environment_target, "%LOCALAPPDATA%\\late\\a.exe");
    s.padding_block += 1;
    test::write_file(file, shell_link_bytes(s));
    EXPECT_EQ(read_shortcut_file(file, 936), std::nullopt);
    EXPECT_EQ(read_shortcut_file(dir / "missing.lnk", 936), std::nullopt);
}

#ifndef _WIN32
// The profile names its code page where Windows keeps it; without it the
// program's own, Simplified Chinese, is taken.
TEST(ShortcutFile, TheProfilesCodePage) {
    test::StartupProfile p;
    EXPECT_EQ(ansi_code_page(), 936u);
    ShellLinkLayout s;
    s.local_base = kCafe1252;
    EXPECT_NE(shortcut_target(shell_link_bytes(s)), kCafe);
    const std::string key = "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
    p.set_text(RegistryRoot::Hklm64, key, "ACP", "1252");
    EXPECT_EQ(ansi_code_page(), 1252u);
    EXPECT_EQ(shortcut_target(shell_link_bytes(s)), kCafe);
    for (const char* unusable : {"", "abc", "0", "12x"}) {
        p.set_text(RegistryRoot::Hklm64, key, "ACP", unusable);
        EXPECT_EQ(ansi_code_page(), 936u) << unusable;
    }
    // Text that is not valid in its code page is read as far as it goes.
    EXPECT_EQ(code_page_to_utf8("\x81", 936), std::nullopt);
    EXPECT_EQ(code_page_to_utf8("plain", 12345), "plain");
    EXPECT_EQ(code_page_to_utf8("\xe9", 12345), std::nullopt);
}
#endif

// The shortcuts the system's shell wrote under Wine: to a Chinese and an
// accented path, with arguments and a working folder.
TEST(ShortcutFile, ShortcutsTheSystemWrote) {
    struct Case {
        const char* file;
        std::string target, arguments, working_dir;
    } cases[] = {
        {"wine-chinese.lnk", kHan, "--tray",
         "C:\\Program Files\\\xe4\xbb\xa3\xe7\x90\x86\xe5\xa5\x97\xe4\xbb\xb6\\helper"},
        {"wine-accented.lnk", "C:\\Program Files\\Caf\xc3\xa9 M\xc3\xbcller\\bin\\app.exe", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<ShortcutFields> f =
            read_shortcut_file(std::filesystem::path(test_paths::fixtures_dir) / "shortcuts" / c.file, 936);
        ASSERT_TRUE(f);
        EXPECT_EQ(shortcut_target(*f), c.target);
        EXPECT_EQ(f->id_list_path, c.target);
        EXPECT_EQ(f->arguments.value_or(""), c.arguments);
        EXPECT_EQ(f->working_dir.value_or(""), c.working_dir);
    }
}

}  // namespace
}  // namespace brenvo
