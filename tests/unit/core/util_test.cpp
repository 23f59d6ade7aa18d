#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "core/endpoints.h"
#include "core/open_url.h"
#include "core/path_util.h"
#include "core/registry_read.h"
#include "core/text_util.h"
#include "fakes/recording_shell.h"
#include "platform/clock.h"
#include "platform/known_folders.h"
#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include "platform/linux/registry_store.h"
#endif
#include "platform/os_error.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

TEST(CompactTimestamp, SeventeenDigitsOfLocalTime) {
#ifdef _WIN32
    GTEST_SKIP()
        << "local time follows the system's time zone on Windows, which a process cannot set for itself";
#endif
    test::ScopedTimeZone zone("Asia/Shanghai");
    struct Case {
        std::chrono::system_clock::time_point utc;
        const char* expected;
    };
    using std::chrono::sys_days;
    using namespace std::chrono;
    const Case cases[] = {
        // 2024-01-01 19:04:05.006 UTC is 2024-01-02 03:04:05.006 in Shanghai.
        {sys_days{2024y / January / 1} + 19h + 4min + 5s + 6ms, "20240102030405006"},
        {sys_days{2023y / December / 31} + 15h + 59min + 59s + 999ms, "20231231235959999"},
        {sys_days{2024y / February / 29} + 16h, "20240301000000000"},
    };
    for (const auto& c : cases) {
        FixedClock clock(c.utc);
        set_clock_for_testing(&clock);
        EXPECT_EQ(compact_timestamp(), c.expected);
        set_clock_for_testing(nullptr);
    }
}

TEST(FormatSize, UnitsLimitsAndHalfToEvenRounding) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1152, "1.12 KB"},  // 1.125 exactly: the half goes to the even digit
        {1408, "1.38 KB"},  // 1.375 exactly
        {1029, "1.00 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1179648, "1.12 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {5368709120, "5.00 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "17179869184.00 GB"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(format_size(bytes), expected) << bytes;
}

TEST(ShownText, HiddenDirectionAndBreakCharactersAreWrittenOut) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain 名字.txt", "plain 名字.txt"},
        {"rtl\u202Enib.exe", "rtl<U+202E>nib.exe"},
        // Every embedding, override, isolate and mark.
        {"\u202A\u202B\u202C\u202D", "<U+202A><U+202B><U+202C><U+202D>"},
        {"\u2066\u2067\u2068\u2069", "<U+2066><U+2067><U+2068><U+2069>"},
        {"\u200E\u200F\u061C", "<U+200E><U+200F><U+061C>"},
        // Other format characters that draw nothing.
        {"a\u200Bb\u2060c\uFEFFd\u00ADe", "a<U+200B>b<U+2060>c<U+FEFF>d<U+00AD>e"},
        {"tag\U000E0041", "tag<U+E0041>"},
        // Line breaks of every kind stay on the line.
        {"a\nb\r\nc", "a<U+000A>b<U+000D><U+000A>c"},
        {"a\u2028b\u2029c\u0085d", "a<U+2028>b<U+2029>c<U+0085>d"},
        {std::string("nul\0tab\t", 8) + "\x7f", "nul<U+0000>tab<U+0009><U+007F>"},
        // The joiners that shape scripts and emoji are kept.
        {"\u0645\u200C\u0646 \U0001F469\u200D\U0001F4BB", "\u0645\u200C\u0646 \U0001F469\u200D\U0001F4BB"},
        // Right-to-left letters themselves are text, not controls.
        {"\u05D0\u05D1.txt", "\u05D0\u05D1.txt"},
        // Bytes that are no UTF-8 read as the replacement character.
        {"bad\xff\xfe", "bad\uFFFD\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
}

// Names that look like other names: characters that draw nothing, and blanks
// that push the rest of a name past the row's cut.
TEST(ShownText, InvisibleCharactersAndLongBlankRunsAreWrittenOut) {
    const std::string blanks_120(120, ' ');
    const struct {
        std::string text, shown;
    } cases[] = {
        // Default-ignorable code points that are no format characters.
        {"a\u034Fb", "a<U+034F>b"},
        {"\u115F\u1160x\u3164y\uFFA0z", "<U+115F><U+1160>x<U+3164>y<U+FFA0>z"},
        {"\u17B4\u17B5", "<U+17B4><U+17B5>"},
        {"\u2065\uFFF0\uFFF8", "<U+2065><U+FFF0><U+FFF8>"},
        {"\U000E0000\U000E0002\U000E0080\U000E01F0\U000E0FFF",
         "<U+E0000><U+E0002><U+E0080><U+E01F0><U+E0FFF>"},
        // The Braille blank draws no dot.
        {"invoice\u2800.pdf", "invoice<U+2800>.pdf"},
        // Three or more blanks in a row are counted; one or two stay blanks.
        {"invoice.pdf" + blanks_120 + ".exe", "invoice.pdf<U+0020×120>.exe"},
        {"a b  c", "a b  c"},
        {"a   b", "a<U+0020×3>b"},
        {"trailing   ", "trailing<U+0020×3>"},
        {"\u3000\u3000\u3000x", "<U+3000×3>x"},
        {"a \u00A0\u00A0 \u2003b", "a<U+0020><U+00A0×2><U+0020><U+2003>b"},
        {"中\u3000文", "中\u3000文"},
        // A tab or a hidden character between blanks breaks the run; each part is short.
        {"a  \t  b", "a  <U+0009>  b"},
        {"a  \u200B  b", "a  <U+200B>  b"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
}

// A variation selector draws nothing: it stays only right after a character
// it forms a registered sequence with, where it changes that character, and
// is written out everywhere else.
TEST(ShownText, VariationSelectorsStayOnlyInRegisteredSequences) {
    const struct {
        std::string text, shown;
    } cases[] = {
        // After a letter: three names that would all read "vsx.exe".
        {"C:\\Users\\tester\\Downloads\\vs\uFE0Ex.exe", "C:\\Users\\tester\\Downloads\\vs<U+FE0E>x.exe"},
        {"C:\\Users\\tester\\Downloads\\vs\uFE0Fx.exe", "C:\\Users\\tester\\Downloads\\vs<U+FE0F>x.exe"},
        {"C:\\Users\\tester\\Downloads\\vs\U000E0100x.exe", "C:\\Users\\tester\\Downloads\\vs<U+E0100>x.exe"},
        // Emoji and text styles, keycaps, and selectors inside joined emoji.
        {"\u2764\uFE0F ok", "\u2764\uFE0F ok"},
        {"\u2764\uFE0E", "\u2764\uFE0E"},
        {"1\uFE0F\u20E3", "1\uFE0F\u20E3"},
        {"\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468", "\U0001F469\u200D\u2764\uFE0F\u200D\U0001F468"},
        {"\U0001F3F3\uFE0F\u200D\U0001F308", "\U0001F3F3\uFE0F\u200D\U0001F308"},
        // Standardized variants: a glyph form of a digit, a compatibility
        // ideograph, a Mongolian letter's second form.
        {"0\uFE00", "0\uFE00"},
        {"\u349E\uFE00", "\u349E\uFE00"},
        {"\u1820\u180B", "\u1820\u180B"},
        // A selector its character has no sequence with.
        {"0\uFE01", "0<U+FE01>"},
        {"\u2764\uFE00", "\u2764<U+FE00>"},
        {"\u1820\u180D", "\u1820<U+180D>"},
        {"\u1820\u180F", "\u1820<U+180F>"},
        // The third Mongolian selector registered, the fourth not: each by its own bit.
        {"\u1828\u180D", "\u1828\u180D"},
        {"\u1828\u180F", "\u1828<U+180F>"},
        {"a\u180B", "a<U+180B>"},
        // The ends of the table: its first and last characters, and their neighbours.
        {"#\uFE0F", "#\uFE0F"},
        {"\"\uFE0F", "\"<U+FE0F>"},
        {"\U0002A600\uFE00", "\U0002A600\uFE00"},
        {"\U0002A601\uFE00", "\U0002A601<U+FE00>"},
        // The ends of the selector ranges; their neighbours are no selectors.
        {"a\uFE00b\uFE0Fc", "a<U+FE00>b<U+FE0F>c"},
        {"a\uFDFFb\uFE10", "a\uFDFFb\uFE10"},
        {"x\u180Ay\u180E", "x\u180Ay<U+180E>"},
        // Ideographic selectors, even after an ideograph: no registered
        // sequence of them is known here.
        {"\u845B\U000E0100", "\u845B<U+E0100>"},
        {"\u845B\U000E01EF", "\u845B<U+E01EF>"},
        {"\u845B\U000E00FF\U000E01F0", "\u845B<U+E00FF><U+E01F0>"},
        // After nothing, a selector, a blank, a joiner or a character written out.
        {"\uFE0Fstart", "<U+FE0F>start"},
        {"\u2764\uFE0F\uFE0F", "\u2764\uFE0F<U+FE0F>"},
        {"\u2764 \uFE0F", "\u2764 <U+FE0F>"},
        {"\u2764\u200D\uFE0F", "\u2764\u200D<U+FE0F>"},
        {"\u2764\u200B\uFE0F", "\u2764<U+200B><U+FE0F>"},
        {"bad\xff\uFE0F", "bad\uFFFD<U+FE0F>"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_text(c.text), c.shown) << c.shown;
}

TEST(ParseDecimal, AcceptsDecimalNumbersOnly) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12,5", 12.5},
        {" 1e3 ", 1000.0},
        {"+3", 3.0},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"2.5E-1", 0.25},
        {"\u3000 7 ", 7.0},
        {"-", std::nullopt},
        {" - ", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"1,234.5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"12 5", std::nullopt},
        {"1e999", std::nullopt},
        {"--1", std::nullopt},
        {"e5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_decimal(text), expected) << "'" << text << "'";
}

TEST(CanonicalPathText, ResolvesWhatExistsAndNormalisesTheText) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Real" / "Sub");
#ifndef _WIN32  // Wine makes no symbolic links
    std::filesystem::create_directory_symlink(dir / "Real", dir / "Link");
    EXPECT_EQ(canonical_path_text(dir / "Link" / "Sub" / ".."), canonical_path_text(dir / "Real"));
#endif
    EXPECT_EQ(canonical_path_text(dir / "Real" / "Sub" / ".."), canonical_path_text(dir / "Real"));
    std::string expected = path_to_utf8(std::filesystem::canonical(dir.path())) + "/real";
    for (char& c : expected) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    EXPECT_EQ(canonical_path_text(dir / "Real"), expected);

    const std::pair<const char*, const char*> missing[] = {
        {"/No/Such\\Dir/Sub/", "\\no\\such\\dir\\sub"},
        {"C:\\", "c:\\"},
        {"d:\\Temp\\\\", "d:\\temp"},
        {"\\\\?\\UNC\\Server\\Share\\", "\\\\server\\share"},
        {"\\\\?\\C:\\X", "c:\\x"},
        {"/ÄÖ/Ab", "\\ÄÖ\\ab"},
    };
    for (const auto& [in, out] : missing)
        EXPECT_EQ(canonical_path_text(path_from_utf8(std::string_view(in))), out) << in;
#ifndef _WIN32  // a Windows path is UTF-16 text and holds no broken bytes
    EXPECT_EQ(canonical_path_text(std::string("/bad\xff/x")), "\\bad\xEF\xBF\xBD\\x");
#endif
}

// A "\\?\" path drops its prefix only where the plain form is read as the
// same place; a name the plain form would change keeps the verbatim form.
TEST(PlainPathForm, DropsTheVerbatimPrefixOnlyWhereTheNamesStayTheSame) {
    const std::pair<const char*, const char*> cases[] = {
#ifdef _WIN32
        {"\\\\?\\C:\\Users\\a\\x.json", "C:\\Users\\a\\x.json"},
        {"\\\\?\\d:\\", "d:\\"},
        {"\\\\?\\C:\\dir\\", "C:\\dir\\"},
        {"\\\\?\\UNC\\srv\\share\\x", "\\\\srv\\share\\x"},
        {"\\\\?\\C:\\请求\\x.json", "C:\\请求\\x.json"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
        {"\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\.\\b"},
        {"\\\\?\\C:\\dots.\\x", "\\\\?\\C:\\dots.\\x"},
        {"\\\\?\\C:\\blank \\x", "\\\\?\\C:\\blank \\x"},
        {"\\\\?\\C:\\a\\\\b", "\\\\?\\C:\\a\\\\b"},
        {"\\\\?\\C:\\a/b", "\\\\?\\C:\\a/b"},
        {"\\\\?\\C:\\dir\\NUL", "\\\\?\\C:\\dir\\NUL"},
        {"\\\\?\\C:\\dir\\con.txt", "\\\\?\\C:\\dir\\con.txt"},
        {"\\\\?\\C:\\dir\\Com1 .log", "\\\\?\\C:\\dir\\Com1 .log"},
        {"\\\\?\\C:\\dir\\lpt\u00B9", "\\\\?\\C:\\dir\\lpt\u00B9"},
        {"\\\\?\\C:\\dir\\console\\com10", "C:\\dir\\console\\com10"},
        {"\\\\?\\Volume{0b2c}\\x", "\\\\?\\Volume{0b2c}\\x"},
        {"\\\\?\\C:", "\\\\?\\C:"},
        {"C:\\plain\\x", "C:\\plain\\x"},
#else
        {"\\\\?\\C:\\x", "\\\\?\\C:\\x"},
        {"/tmp/x", "/tmp/x"},
#endif
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(path_to_utf8(plain_path_form(path_from_utf8(std::string_view(in)))), out) << in;
}

TEST(PathKey, TrailingSeparatorsOffUnicodeLowerCaseSeparatorsKept) {
    EXPECT_EQ(path_key("C:/A/"), "c:/a");
    EXPECT_EQ(path_key("c:\\a\\/"), "c:\\a");
    EXPECT_NE(path_key("C:/A"), path_key("c:\\a"));
    EXPECT_EQ(path_key("/Home/ÄRGER/Σ"), "/home/ärger/σ");
    EXPECT_EQ(path_key("İ"), "i\xCC\x87");
    EXPECT_EQ(path_key_of(std::filesystem::path("/X/Y/")), "/x/y");
}

TEST(ExtractProgramPath, QuotedExtensionAndFirstWordRules) {
    struct Case {
        const char* text;
        std::optional<std::string> program;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {" \t\u3000 ", std::nullopt},
        {"\"C:\\Program Files\\A\\a.exe\" --tray", "C:\\Program Files\\A\\a.exe"},
        {"\"  C:\\unterminated quote ", "C:\\unterminated quote"},
        {"C:\\Program Files\\App\\App.EXE /SILENT", "C:\\Program Files\\App\\App.EXE"},
        // .exe is looked for before .dll, wherever each stands.
        {"rundll32.exe C:\\x\\shell.dll,Run", "rundll32.exe"},
        {"C:\\x\\shell.dll,Run C:\\y\\tool.exe", "C:\\x\\shell.dll,Run C:\\y\\tool.exe"},
        {"C:\\icons\\app.ico,0", "C:\\icons\\app.ico"},
        {"control.exe desk.cpl", "control.exe"},
        {"desk.CPL,,1", "desk.CPL"},
        {"MsiExec.exe /X{1234}", "MsiExec.exe"},
        {"%ProgramFiles%\\a b\\run.exe\" -x", "%ProgramFiles%\\a b\\run.exe"},
        {"/usr/bin/tool --flag", "/usr/bin/tool"},
        {"tool\u3000--flag", "tool"},
        // A lower-case form longer than its source still cuts the text as given.
        {"C:\\\u0130\u0130\\Setup.Exe /q", "C:\\\u0130\u0130\\Setup.Exe"},
    };
    for (const Case& c : cases) EXPECT_EQ(extract_program_path(c.text), c.program) << c.text;
}

TEST(DataRootDir, UnderLocalAppDataOrTheWorkingDirectory) {
    KnownFolderTable table;
    set_known_folders_for_testing(&table);
    EXPECT_EQ(data_root_dir(), std::filesystem::path(".") / "brenvo" / "safety");
    table.set(KnownFolder::LocalAppData, "/home/u/.local/share");
    EXPECT_EQ(data_root_dir(), std::filesystem::path("/home/u/.local/share/brenvo/safety"));
    set_known_folders_for_testing(nullptr);
}

class ExpandEnvVars : public ::testing::Test {
protected:
    ExpandEnvVars() { set_windows_environment_for_testing(&env_); }
    ~ExpandEnvVars() override { set_windows_environment_for_testing(nullptr); }
    WindowsEnvironment env_;
};

TEST_F(ExpandEnvVars, WindowsRulesThroughThePlatformTable) {
    env_.set("WINDIR", "C:\\Windows");
    env_.set("EMPTY", "");
    env_.set("PAD", "  x  ");
#ifdef _WIN32
    _putenv_s("TEMP", "C:\\Temp");  // the process environment never counts
#else
    setenv("TEMP", "/tmp", 1);  // the Linux environment never counts
#endif
    const std::pair<const char*, const char*> cases[] = {
        {"%WINDIR%\\Temp", "C:\\Windows\\Temp"},
        {"  %windir%\\Temp  ", "C:\\Windows\\Temp"},
        {"%NOPE%\\x", "%NOPE%\\x"},
        {"%TEMP%\\x", "%TEMP%\\x"},
        {"%NOPE%%WINDIR%", "%NOPE%C:\\Windows"},
        {"100% sure", "100% sure"},
        {"  plain  ", "plain"},
        {"", ""},
        {"%EMPTY%", "%EMPTY%"},  // expands to nothing: the text comes back unexpanded
        {"%PAD%", "x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(expand_env_vars(in), out) << in;
}

TEST(RegistryTextValue, NulsAndBlanks) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"abc\0def"s, "abc"},
        {"\0 abc \0"s, "abc"},
        {"\0\0 a b \0\0"s, "a b"},
        {" abc \0 def"s, "abc"},
        {" \0abc"s, ""},
        {"\u3000abc\u00a0"s, "abc"},
        {""s, ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(registry_text_value(in), out);
}

TEST(LineScanners, NonEmptyAndNonMarkerLines) {
    const std::string text = "\n  first  \r\n\t\nBRENVO_SPEED=1\n  BRENVO_X=2\r\n keep me \r\nlast";
    LineReader a(text);
    std::vector<std::string> got;
    while (auto l = next_nonempty_line(a)) got.push_back(*l);
    EXPECT_EQ(got, (std::vector<std::string>{"first", "BRENVO_SPEED=1", "BRENVO_X=2", "keep me", "last"}));

    LineReader b(text);
    got.clear();
    while (auto l = next_non_marker_line(b)) got.push_back(*l);
    EXPECT_EQ(got, (std::vector<std::string>{"", "  first  ", "\t", " keep me ", "last"}));

    LineReader c("one\n");
    EXPECT_EQ(c.next(), std::optional<std::string_view>("one"));
    EXPECT_EQ(c.next(), std::nullopt);  // no empty line after the final break
    LineReader d("");
    EXPECT_EQ(next_non_marker_line(d), std::nullopt);
}

TEST(RemoveTagBlocks, Cases) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"a<script>x</script>b", "script", "ab"},
        {"a<SCRIPT src=1>x</Script>b<script>y</script>c", "script", "abc"},
        {"keep<SCRIPT>never closed", "script", "keep"},
        {"<scripts>x</script>y", "script", "y"},
        {"no tags here", "script", "no tags here"},
        {"<scr<script>x</script>ipt>z</script>w", "script", "w"},
        {"<style>p{}</style>text", "style", "text"},
        {"</script>a", "script", "</script>a"},
    };
    for (const auto& [in, tag, out] : cases) EXPECT_EQ(remove_tag_blocks(in, tag), out) << in;
}

TEST(SortOrders, LowerCaseAndPathOrder) {
    EXPECT_EQ(compare_lowercase("Ärger", "äRGER"), 0);
    EXPECT_LT(compare_lowercase("apple", "Banana"), 0);
    EXPECT_GT(compare_lowercase("Zebra", "apple"), 0);

    // Component by component: "/a/b" comes before "/a-b" although "/" > "-" as bytes.
    EXPECT_TRUE(path_order_less("/a/b", "/a-b"));
    EXPECT_LT(std::string("/a-b"), std::string("/a/b"));
    EXPECT_TRUE(path_order_less("/a/b", "/a/b/c"));  // a leading part first
    EXPECT_EQ(compare_path_order("/a//b/", "/a/./b"), 0);
    EXPECT_TRUE(path_order_less("/z", "a"));  // the root before names
    EXPECT_TRUE(path_order_less("/a/B", "/a/a"));
    std::vector<std::filesystem::path> paths = {"/x/ab", "/x/a/z", "/x/a", "/w"};
    std::stable_sort(paths.begin(), paths.end(), path_order_less);
    EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/w", "/x/a", "/x/a/z", "/x/ab"}));
}

TEST(SortOrders, PathOrderOfWindowsPaths) {
    struct Case {
        std::string_view a;
        std::string_view b;
        int order;
    };
#ifdef _WIN32
    const Case cases[] = {
        {"C:\\a\\b", "c:/a/b", 0},  // either separator, the drive letter in any case
        {"C:\\a\\\\b\\", "C:\\a\\.\\b", 0},
        {"C:\\a\\b", "C:\\a-b", -1},  // component by component
        {"C:\\A", "C:\\a", -1},       // names by their bytes
        {"C:\\z", "D:\\a", -1},       // the drive first
        {"C:\\", "C:", 1},            // the drive's root is not its current folder
        {"C:\\", "C:\\x", -1},
        {"\\\\srv\\share", "\\srv\\share", 1},  // a share is not a folder of the current drive
        {"\\x", "x", -1},                       // the root before names
    };
#else
    // Here "\\" is a character of a name like any other.
    const Case cases[] = {
        {"/a\\b", "/a/b", 1},
        {"C:\\x", "c:/x", -1},
    };
#endif
    for (const Case& c : cases) {
        EXPECT_EQ(compare_path_order(path_from_utf8(c.a), path_from_utf8(c.b)), c.order)
            << c.a << " vs " << c.b;
        EXPECT_EQ(compare_path_order(path_from_utf8(c.b), path_from_utf8(c.a)), -c.order)
            << c.b << " vs " << c.a;
    }
}

class RegistryReaders : public ::testing::Test {
protected:
    RegistryReaders() { key_ = create_registry_key(store_, RegistryRoot::Hkcu, app_).value; }
#ifdef _WIN32
    void break_store() {
        store_.fail_every_operation(regerr::kBadDatabase);
    }
    test::SandboxRegistry store_;
#else
    void break_store() {
        test::write_file(dir_ / "registry.json", "not a registry");
    }
    TempDir dir_;
    RegistryStore store_{dir_ / "registry.json", [] { return false; }};
#endif
    const std::string app_ = "Software\\App";
    RegistryKey key_;
};

TEST_F(RegistryReaders, StringsOfTheThreeTextTypes) {
    using Bytes = std::vector<std::uint8_t>;
    ASSERT_EQ(key_.set_string("sz", "名字"), 0);
    ASSERT_EQ(key_.set_value("nuls", regtype::kSz, Bytes{'a', 0, 0, 0, 0, 0}), 0);
    ASSERT_EQ(key_.set_value("exp", regtype::kExpandSz, reg_sz_data("%WINDIR%\\x")), 0);
    ASSERT_EQ(key_.set_value("multi", regtype::kMultiSz, reg_multi_sz_data({"a", "b"})), 0);
    ASSERT_EQ(key_.set_value("lone", regtype::kSz, Bytes{0x00, 0xD8, 'x', 0}), 0);  // unpaired surrogate
    ASSERT_EQ(key_.set_value("inner", regtype::kSz, Bytes{'a', 0, 0, 0, 'b', 0, 0, 0}), 0);
    ASSERT_EQ(key_.set_dword("dw", 5), 0);
    ASSERT_EQ(key_.set_value("bin", regtype::kBinary, reg_sz_data("x")), 0);

    EXPECT_EQ(read_registry_string(key_, "SZ"), "名字");
    EXPECT_EQ(read_registry_string(key_, "nuls"), "a");
    EXPECT_EQ(read_registry_string(key_, "exp"), "%WINDIR%\\x");
    EXPECT_EQ(read_registry_string(key_, "multi"), "a\nb");
    EXPECT_EQ(read_registry_string(key_, "lone"), "\uFFFDx");
    EXPECT_EQ(read_registry_string(key_, "inner"), std::string("a\0b", 3));
    EXPECT_EQ(read_registry_string(key_, "dw"), "");
    EXPECT_EQ(read_registry_string(key_, "bin"), "");
    EXPECT_EQ(read_registry_string(key_, "missing"), "");
    store_.fail_next_operations(RegistryRoot::Hkcu, app_, oserr::kAccessDenied);
    EXPECT_EQ(read_registry_string(key_, "sz"), "");
}

TEST_F(RegistryReaders, DwordsNeedFourBytesAndADwordType) {
    using Bytes = std::vector<std::uint8_t>;
    ASSERT_EQ(key_.set_dword("le", 0x01020304), 0);
    ASSERT_EQ(key_.set_value("be", regtype::kDwordBigEndian, Bytes{1, 2, 3, 4}), 0);
    ASSERT_EQ(key_.set_value("short", regtype::kDword, Bytes{1, 2, 3}), 0);
    ASSERT_EQ(key_.set_value("bin", regtype::kBinary, Bytes{1, 0, 0, 0}), 0);
    ASSERT_EQ(key_.set_value("q", regtype::kQword, reg_qword_data(1)), 0);
    EXPECT_EQ(read_registry_dword(key_, "le"), 0x01020304u);
    EXPECT_EQ(read_registry_dword(key_, "be"), 0x01020304u);
    for (const char* name : {"short", "bin", "q", "missing"})
        EXPECT_EQ(read_registry_dword(key_, name), std::nullopt);
}

TEST_F(RegistryReaders, SubkeyEnumerationSkipsUnreadableNamesAndEndsWhenTheKeyGoes) {
    for (const char* n : {"c", "A", "b"}) ASSERT_TRUE(key_.create_subkey(n).ok());
    std::vector<std::string> names;
    SubkeyEnumeration all(key_);
    while (auto n = next_subkey_name(all)) names.push_back(*n);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));

    store_.fail_next_operations(RegistryRoot::Hkcu, app_, 234 /* more data */);
    names.clear();
    SubkeyEnumeration skipping(key_);
    while (auto n = next_subkey_name(skipping)) names.push_back(*n);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));

    SubkeyEnumeration vanishing(key_);
    EXPECT_EQ(next_subkey_name(vanishing), std::optional<std::string>("A"));
    ASSERT_EQ(store_.delete_tree(RegistryRoot::Hkcu, app_), 0);
    EXPECT_EQ(next_subkey_name(vanishing), std::nullopt);

    // A store that fails every call ends the enumeration instead of skipping
    // index after index forever.
    ASSERT_TRUE(key_.create_subkey("A").ok());
    SubkeyEnumeration failing(key_);
    break_store();
    EXPECT_EQ(next_subkey_name(failing), std::nullopt);
}

// The hosts a redirect of the program's own exchanges may lead to, from the
// addresses a build is configured with.
TEST(Endpoints, RedirectHostsAreTheConfiguredHostsInLowerCaseWithoutTheirPorts) {
    using Hosts = std::vector<std::string>;
    struct Case {
        const char* what;
        const char* service;
        std::vector<std::string_view> site;
        Hosts hosts;
    } cases[] = {
        {"a build's own addresses",
         "update.brenvo.localhost",
         {"https://www.brenvo.localhost/", "https://www.brenvo.localhost/download",
          "https://www.brenvo.localhost/books/brenvo/"},
         {"update.brenvo.localhost", "www.brenvo.localhost"}},
        {"ports",
         "Api.Example.localhost:8443",
         {"https://WWW.Example.localhost:444/"},
         {"api.example.localhost", "www.example.localhost"}},
        {"the host ends at a path, a query or a fragment, or with the address",
         "a.localhost",
         {"HTTPS://B.localhost?x=1", "https://c.localhost#top", "https://d.localhost",
          "http://e.localhost/x:1"},
         {"a.localhost", "b.localhost", "c.localhost", "d.localhost", "e.localhost"}},
        {"each host once, the service's first",
         "Www.Example.localhost",
         {"https://www.example.localhost:8443/", "https://WWW.EXAMPLE.LOCALHOST/help"},
         {"www.example.localhost"}},
        {"no host: an empty service, a bare port, an address without a scheme",
         "",
         {"https://:8443/", "www.example.localhost/download", "https://site.localhost/"},
         {"site.localhost"}},
        {"a bare port for the service", ":8443", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(endpoints::redirect_hosts(c.service, c.site), c.hosts) << c.what;
}

class OpenUrl : public ::testing::Test {
protected:
    OpenUrl() { set_shell_for_testing(&shell_); }
    ~OpenUrl() override { set_shell_for_testing(nullptr); }
    test::RecordingShell shell_;
};

TEST_F(OpenUrl, OpensWebLinksThroughTheShell) {
    OpenUrlResult r = open_url("  HTTPS://Example.com/a?b=1  ");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "已打开链接：HTTPS://Example.com/a?b=1");
    ASSERT_EQ(shell_.calls.size(), 1u);
    EXPECT_EQ(shell_.calls[0].verb, "open");
    EXPECT_EQ(shell_.calls[0].file, "HTTPS://Example.com/a?b=1");
    EXPECT_EQ(shell_.calls[0].parameters, "");
    EXPECT_EQ(shell_.calls[0].directory, "");
    EXPECT_EQ(shell_.calls[0].show, kSwShowNormal);

    for (const char* ok : {"http://127.0.0.1:8080/", "http://user@host", "https://[::1]/x", "http://h#f"})
        EXPECT_TRUE(open_url(ok).ok) << ok;

    shell_.answer = {2, 0};
    r = open_url("http://localhost/help");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "打开链接失败，ShellExecuteW=2");
    shell_.answer = {32, 0};
    EXPECT_EQ(open_url("http://localhost/").text, "打开链接失败，ShellExecuteW=32");
}

TEST_F(OpenUrl, RefusesBlankAndNonWebLinksWithoutCallingTheShell) {
    OpenUrlResult r = open_url(" \t\u3000 ");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "链接为空");
    for (const char* bad : {"file:///etc/passwd",
                            "javascript:alert(1)",
                            "C:\\Windows\\notepad.exe",
                            "/usr/bin/xterm",
                            "http://",
                            "https:///path",
                            "http:/x",
                            "ftp://x",
                            "http://a b",
                            "http://x\ny",
                            "http://:80/",
                            "http://user@/",
                            "https://[]/",
                            "httpx://a",
                            "--help",
                            "http://a\x7F/",
                            "https://a/\x7F\x7F",
                            "http://a\x1F/",
                            "http://a/\u0080",
                            "http://a/\u009F"}) {
        r = open_url(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_EQ(r.text, std::string("链接无效，仅支持 http 或 https 链接：") + bad);
    }
    EXPECT_TRUE(shell_.calls.empty());
}

}  // namespace
}  // namespace brenvo
