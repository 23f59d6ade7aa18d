#include "platform/cmdline.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

using Args = std::vector<std::string>;

TEST(WindowsQuoting, QuotesOnlyWhereTheParserNeedsIt) {
    struct Case {
        std::string arg, quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"a\"b", "\"a\\\"b\""},
        {"C:\\dir\\", "C:\\dir\\"},              // no quoting: backslashes stay single
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // doubled before the closing quote
        {"a\\\"b", "\"a\\\\\\\"b\""},            // 1 backslash + quote -> 3 + quote
        {"a\\\\b c", "\"a\\\\b c\""},            // not before a quote: literal
    };
    for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
}

TEST(WindowsQuoting, BuildThenSplitGivesTheArgumentsBack) {
    const Args tricky = {
        "",         "plain",     "two words", "\"",      "\"\"",       "\\",      "\\\\",    "a\\",
        "a\\\\",    "a b\\",     "a b\\\\",   "\\\"",    "\\\\\"",     "x\"y\"z", "tab\tin", "trailing ",
        " leading", "中文 参数", "%PATH%",    "a\\b\\c", "\"quoted\"", "end\\\"", "$x'y",
    };
    for (const auto& program : {std::string("C:\\Program Files\\tool.exe"), std::string("reg.exe")}) {
        auto line = build_windows_command_line(program, tricky);
        Args expected = tricky;
        expected.insert(expected.begin(), program);
        EXPECT_EQ(split_windows_command_line(line), expected) << line;
    }
    // Each argument alone, too, so one failure names its case.
    for (const auto& a : tricky) EXPECT_EQ(split_windows_arguments(quote_windows_argument(a)), Args{a}) << a;
}

TEST(WindowsSplitting, DocumentedExamples) {
    struct Case {
        std::string line;
        Args args;  // after the program name
    } cases[] = {
        {R"("abc" d e)", {"abc", "d", "e"}},
        {R"(a\\b d"e f"g h)", {"a\\\\b", "de fg", "h"}},
        {R"(a\\\"b c d)", {"a\\\"b", "c", "d"}},
        {R"(a\\\\"b c" d e)", {"a\\\\b c", "d", "e"}},
        {R"(a"b"" c d)", {"ab\" c d"}},  // "" inside a quoted run is a literal quote
        {R"("" x)", {"", "x"}},
        {"a\t\tb  ", {"a", "b"}},
        {R"("unterminated run)", {"unterminated run"}},
        {R"(\\\\)", {"\\\\\\\\"}},  // no quote follows: all literal
    };
    for (const auto& c : cases) {
        Args expected = c.args;
        expected.insert(expected.begin(), "prog");
        EXPECT_EQ(split_windows_command_line("prog " + c.line), expected) << c.line;
        EXPECT_EQ(split_windows_arguments(c.line), c.args) << c.line;
    }
}

TEST(WindowsSplitting, ProgramNameFollowsItsOwnRules) {
    // Backslashes are never escapes in the program name, and its closing
    // quote ends it even without a blank.
    EXPECT_EQ(split_windows_command_line(R"("C:\a b\x.exe" --flag)"), (Args{"C:\\a b\\x.exe", "--flag"}));
    EXPECT_EQ(split_windows_command_line(R"(C:\dir\x.exe\" y)"), (Args{"C:\\dir\\x.exe\\\"", "y"}));
    EXPECT_EQ(split_windows_command_line(R"("a"b c)"), (Args{"a", "b", "c"}));
    EXPECT_EQ(split_windows_command_line(""), Args{});
    EXPECT_EQ(split_windows_command_line(" x"), (Args{"", "x"}));
    EXPECT_EQ(split_windows_arguments("   "), Args{});
}

}  // namespace
}  // namespace brenvo
