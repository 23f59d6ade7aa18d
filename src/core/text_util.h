#pragma once
// Small stateless text helpers shared by the features: time stamps, sizes,
// decimal numbers, registry texts, script-output scanners and titles. Each may
// be called from any thread; none consults the process locale.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// The current local time (platform clock) as 17 digits, "%Y%m%d%H%M%S%3f":
// 2024-01-02 03:04:05.006 gives "20240102030405006".
std::string compact_timestamp();

// "512 B", "1.50 KB", "1024.00 KB", "1.00 MB", "1.00 GB": below 1024 the byte
// count; else the value in KB, MB or GB (powers of 1024, double precision)
// with two decimals, an exact half rounded to the even digit.
std::string format_size(std::uint64_t bytes);

// The number in decimal, locale-free.
std::string decimal(std::uint64_t v);
// a + b, held at the largest value instead of wrapping.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);

// A trimmed decimal number, commas read as points ("12,5" is 12.5): optional
// sign, digits with an optional fraction, optional exponent. Absent for an
// empty text, "-", anything else, and values beyond the double range.
std::optional<double> parse_decimal(std::string_view text);

// A registry text cleaned for use: NULs removed from both ends, then white
// space; when a NUL is still inside, only the part before it, trimmed again.
std::string registry_text_value(std::string_view text);

// The lines of a text, as script output is read: split at "\n" or "\r\n",
// with no empty line after a final line break. Keeps a view of the text,
// which must outlive it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text), done_(text.empty()) {}
    std::optional<std::string_view> next();

private:
    std::string_view rest_;
    bool done_;
};

// The next line that is not blank, trimmed; absent at the end.
std::optional<std::string> next_nonempty_line(LineReader& lines);
// The next line whose trimmed form does not begin with "BRENVO_", unchanged
// apart from its line break; absent at the end.
std::optional<std::string> next_non_marker_line(LineReader& lines);
constexpr std::string_view kMarkerPrefix = "BRENVO_";

// Text from outside the program (file names, paths, registry values, names
// from the system or the network) as a row, a status line or a confirmation
// shows it: a character that would steer the text's direction, hide itself or
// break the line is written as "<U+XXXX>" (upper-case hex, at least four
// digits), so what is shown is what is there, in its order and on one line.
// Those are the control characters (U+0000-U+001F, U+007F-U+009F, line breaks
// included), the format characters (the bidirectional embeddings, overrides,
// isolates and marks U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C, and
// every other one: U+200B, U+2060, U+FEFF, U+00AD, ...) but for the two
// joiners U+200C and U+200D, which shape scripts and emoji and move nothing,
// the line and paragraph separators U+2028, U+2029, every other code point
// that is ignorable by default (the grapheme joiner U+034F, the Hangul
// fillers U+115F, U+1160, U+3164, U+FFA0, ...) and the Braille blank U+2800,
// which draw nothing and make two names look alike. A variation selector is
// kept only right after a character it forms a registered variation sequence
// with (is_variation_sequence: "\u2764\uFE0F", "1\uFE0F\u20E3") and written
// out everywhere else: after a letter, another selector, a blank or a
// joiner, and every one of U+E0100..U+E01EF. Three or more blanks in a row
// (spaces, no-break and ideographic spaces, ...) are written out too, each
// stretch of one of them with its count ("<U+0020×120>"): a name padded with
// blanks up to a cut would hide what follows them, such as an extension. Bytes that are not UTF-8 become
// U+FFFD. Everything else is kept as it is.
std::string shown_text(std::string_view text);

// A failure as the log keeps it: the text the window shows, then, when there
// is one, the detail behind it (the host, the library's own words) in
// full-width brackets: "网络请求失败：无法连接到服务器（host: ...）".
std::string with_detail(std::string text, std::string_view detail);

// True when the text contains at least one of the words (byte-wise).
bool contains_any(std::string_view text, std::initializer_list<std::string_view> words);

// The text without the elements of `tag` (matched without regard to ASCII
// case, as a prefix: the tag "script" also opens at "<scripts"). An element
// without its closing tag cuts the text at its opening "<".
std::string remove_tag_blocks(std::string_view text, std::string_view tag);

// Unicode lower-case comparison as the result lists sort names: the full
// lower-case forms compared byte by byte. <0, 0 or >0.
//
// The result lists are sorted with std::stable_sort by these keys ("lower"
// is compare_lowercase, "path order" is compare_path_order from
// core/path_util.h, a text key is plain byte order of the UTF-8 text):
//   invalid uninstall entries   name lower asc, registry_root asc, registry_subkey asc
//   large files                 size desc, path text asc
//   drive-C locations           path order asc
//   duplicate candidates/groups file length asc, first file's path in path order
//   duplicate entries           group number asc, path text asc
//   startup items               enabled first, name lower asc, source asc
//   software, key 0 newest      install time desc, name lower asc (also the first load)
//   software, key 0 oldest      install time asc, name lower asc
//   software, key 1             name lower desc / asc
//   software, key 2 desc / asc  estimated size (absent = 0) desc / asc, then install time desc
int compare_lowercase(std::string_view a, std::string_view b);

}  // namespace brenvo
