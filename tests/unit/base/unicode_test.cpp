#include "base/unicode.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

TEST(Utf8, IllFormedSequencesBecomeOneReplacementEach) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\xff"
         "b",
         "a\uFFFD"
         "b"},
        {"\xe4\xb8", "\uFFFD"},  // truncated three-byte sequence: one replacement
        {"\xe4\xb8"
         "x",
         "\uFFFDx"},
        {"\xc0\xaf", "\uFFFD\uFFFD"},                      // overlong form: each byte on its own
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xef\xbf\xbd", "\uFFFD"},                        // a real U+FFFD stays
        {"中文😀", "中文😀"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(lossy_utf8(in), out);
        EXPECT_EQ(is_valid_utf8(in), in == out);
    }
}

TEST(Utf16, RoundTripsAndReplacesUnpairedSurrogates) {
    const std::string text = "Aé中😀";
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
    EXPECT_EQ(utf8_to_utf16("😀"), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D, u'x', 0xDE00}), "\uFFFDx\uFFFD");

    const std::vector<std::uint8_t> le = utf8_to_utf16le_bytes("A中", true);
    EXPECT_EQ(le, (std::vector<std::uint8_t>{0x41, 0x00, 0x2D, 0x4E, 0x00, 0x00}));
    EXPECT_EQ(utf16le_bytes_to_utf8(le.data(), le.size() - 2), "A中");
    EXPECT_EQ(utf16le_bytes_to_utf8(le.data(), 3), "A");  // an odd trailing byte is dropped
}

TEST(CaseMapping, WindowsNameKeysAndFullLowerCase) {
    EXPECT_EQ(name_fold_key("DisplayName"), name_fold_key("DISPLAYNAME"));
    EXPECT_EQ(name_fold_key("Ärger"), name_fold_key("äRGER"));
    EXPECT_EQ(name_fold_key("ПРОГРАММА"), name_fold_key("программа"));
    EXPECT_EQ(name_fold_key("Ｆｕｌｌ"), name_fold_key("ｆｕｌｌ"));  // full-width Latin
    EXPECT_EQ(name_fold_key("ΣΊΣΥΦΟΣ"), name_fold_key("σίσυφος"));
    EXPECT_NE(name_fold_key("straße"), name_fold_key("STRASSE"));  // no one-to-many folding, as Windows
    EXPECT_NE(name_fold_key("a"), name_fold_key("b"));
    EXPECT_EQ(name_fold_key("_a"), "_A");

    EXPECT_EQ(unicode_lower("ÄÖÜ ABC Ωμέγα"), "äöü abc ωμέγα");
    EXPECT_EQ(unicode_lower("İ"), "i\xCC\x87");
    EXPECT_EQ(unicode_lower("ΟΔΟΣ ΣΑ"), "οδος σα");  // final sigma only at a word's end
    EXPECT_EQ(unicode_lower("Σ"), "σ");
    EXPECT_EQ(unicode_lower(std::string("A\xff")), "a\uFFFD");
}

TEST(WhiteSpace, TheWhiteSpaceProperty) {
    for (char32_t cp : {U'a', U'\u200b'})  // zero-width space is not white space
        EXPECT_FALSE(is_unicode_whitespace(cp)) << static_cast<unsigned>(cp);
    for (char32_t cp : {U' ', U'\t', U'\n', U'\u00a0', U'\u3000', U'\u2009', U'\u0085'})
        EXPECT_TRUE(is_unicode_whitespace(cp)) << static_cast<unsigned>(cp);
}

TEST(Trim, UnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim("  a b  "), "a b");
    EXPECT_EQ(trim("\u3000\u00a0\t\r\n x \u2003\u0085"), "x");
    EXPECT_EQ(trim("\u200bx\u200b"), "\u200bx\u200b");  // zero-width space is not white space
    EXPECT_EQ(trim(" \u3000 "), "");
    EXPECT_EQ(trim(std::string("\xff ")), "\xff");  // broken bytes are left alone
    EXPECT_EQ(trim(""), "");
}

}  // namespace
}  // namespace brenvo
