// What the shared JSON reader says when a text is not JSON: the kind of
// fault in our own Chinese words for the window, the parser's own words for
// the log, and neither with a character the parser's quote cut in two.
#include "base/json_read.h"

#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"

namespace brenvo {
namespace {

TEST(JsonReadFailure, EachKindReadsInChineseAndTheParsersWordsStayWhole) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing", "", "内容为空"},
        {"only blanks", "  \n ", "内容为空"},
        {"an HTML page", "<html>", "第 1 行第 1 列不是有效的 JSON"},
        {"Chinese words", "未检测到在线网卡", "第 1 行第 1 列不是有效的 JSON"},
        {"text after the value", "{}\n x", "第 2 行第 2 列不是有效的 JSON"},
        {"cut off", "{\"a\":[1,", "内容在第 1 行第 9 列提前结束"},
        {"a bad escape", "{\"a\":\"\\q\"}", "第 1 行第 8 列的字符串无效"},
        {"bytes that are not UTF-8", "{\"a\":\"\xE6\x9C\"}", "第 1 行第 8 列的字符串无效"},
        {"a bad number", "[1.]", "第 1 行第 4 列的数字无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonRead<nlohmann::json> r = read_json<nlohmann::json>(c.text);
        ASSERT_FALSE(r.value);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.error.rfind("[json.exception.parse_error.101] parse error at line ", 0), 0u) << r.error;
        EXPECT_TRUE(is_valid_utf8(r.error)) << r.error;
        EXPECT_EQ(r.error.find("\xEF\xBF\xBD"), std::string::npos) << r.error;
    }
    const JsonRead<nlohmann::json> deep = read_json<nlohmann::json>(std::string(600, '['));
    EXPECT_EQ(deep.reason, json_too_deep_text());
}

TEST(WholeUtf8, LeavesOutEveryBrokenCharacterAndKeepsTheRest) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"last read: '\xE6'", "last read: ''"},
        {"\xE6\x9C\xAA\xE6\xA3", "\xE6\x9C\xAA"},  // "未" and a cut "检"
        {"a\xFF"
         "b\xC0\xAF"
         "c",
         "abc"},
        {"\xEF\xBF\xBD kept", "\xEF\xBF\xBD kept"},  // a real U+FFFD stays
        {"plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(whole_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brenvo
