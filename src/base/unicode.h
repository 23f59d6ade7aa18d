#pragma once
// Unicode helpers for texts held as UTF-8: lossy decoding, UTF-16 conversion,
// case mapping and white space. No locale is consulted anywhere.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos` and advances `pos`. An ill-formed sequence
// yields U+FFFD and consumes its longest valid prefix (at least one byte), so
// each broken sequence becomes exactly one replacement character.
char32_t decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The text with every ill-formed sequence left out: a character that a
// byte-wise cut broke is gone whole instead of showing as U+FFFD.
std::string whole_utf8(std::string_view bytes);

// UTF-16 (host order code units) and UTF-8. Unpaired surrogates become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
// Little-endian UTF-16 bytes as Windows stores strings. A trailing odd byte is
// dropped; unpaired surrogates become U+FFFD.
std::string utf16le_bytes_to_utf8(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> utf8_to_utf16le_bytes(std::string_view text, bool nul_terminated);

// Simple one-to-one case mappings of a single code point.
char32_t simple_upper(char32_t cp);
char32_t simple_lower(char32_t cp);
// Full Unicode lower-case form (İ becomes i + U+0307, a word-final Σ becomes ς).
std::string unicode_lower(std::string_view text);
// The key under which Windows treats names as equal: each code point mapped to
// its simple upper-case form. Registry and environment names compare by it,
// and their sorted order is the byte order of these keys.
std::string name_fold_key(std::string_view text);

// The White_Space property (space, tab, line breaks, no-break and ideographic
// spaces, the U+2000 block spaces, ...).
bool is_unicode_whitespace(char32_t cp);
// Alphabetic or Numeric (general categories Nd, Nl, No): the letters and
// digits of every script, Chinese characters included.
bool is_unicode_alphanumeric(char32_t cp);
// The variation selectors: U+FE00..U+FE0F, U+E0100..U+E01EF and the Mongolian
// free variation selectors U+180B..U+180D and U+180F. Each picks a glyph of
// the character before it and draws nothing of its own.
bool is_variation_selector(char32_t cp);
// True when `base` followed by `selector` is a registered variation sequence
// (the Unicode Character Database's standardized and emoji variation
// sequences): the selector changes how that character is drawn. Never for
// U+E0100..U+E01EF, whose ideographic sequences are registered outside that
// database: the table has none of them.
bool is_variation_sequence(char32_t base, char32_t selector);
// Removes leading and trailing Unicode white space.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// A-Z to a-z; every other byte, UTF-8 included, as it is (names Windows
// compares without case in ASCII only: file extensions, program names).
char ascii_lower(char c);
std::string ascii_lowered(std::string_view text);
// The ASCII digits and letters only, as protocols and numbers in texts spell them.
constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_alpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace brenvo
