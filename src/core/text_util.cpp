#include "core/text_util.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "platform/clock.h"

namespace brenvo {

std::string compact_timestamp() {
    const LocalTime t = local_now();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

std::string format_size(std::uint64_t bytes) {
    constexpr std::uint64_t kKb = 1024, kMb = kKb * 1024, kGb = kMb * 1024;
    if (bytes < kKb) return std::to_string(bytes) + " B";
    double value;
    const char* unit;
    if (bytes < kMb) {
        value = static_cast<double>(bytes) / static_cast<double>(kKb);
        unit = " KB";
    } else if (bytes < kGb) {
        value = static_cast<double>(bytes) / static_cast<double>(kMb);
        unit = " MB";
    } else {
        value = static_cast<double>(bytes) / static_cast<double>(kGb);
        unit = " GB";
    }
    // to_chars rounds the exact binary value correctly, halves to even, and
    // ignores the locale.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr) + unit;
}

std::optional<double> parse_decimal(std::string_view text) {
    std::string s(trim_view(text));
    if (s.empty() || s == "-") return std::nullopt;
    for (char& c : s)
        if (c == ',') c = '.';
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_ascii_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && is_ascii_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    double value = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string registry_text_value(std::string_view text) {
    while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    text = trim_view(text);
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = trim_view(text.substr(0, nul));
    return std::string(text);
}

std::optional<std::string_view> LineReader::next() {
    if (done_) return std::nullopt;
    const std::size_t nl = rest_.find('\n');
    std::string_view line;
    if (nl == std::string_view::npos) {
        line = rest_;
        rest_ = {};
        done_ = true;
    } else {
        line = rest_.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        rest_.remove_prefix(nl + 1);
        done_ = rest_.empty();
    }
    return line;
}

std::optional<std::string> next_nonempty_line(LineReader& lines) {
    while (auto line = lines.next()) {
        std::string_view t = trim_view(*line);
        if (!t.empty()) return std::string(t);
    }
    return std::nullopt;
}

std::optional<std::string> next_non_marker_line(LineReader& lines) {
    while (auto line = lines.next()) {
        if (trim_view(*line).substr(0, kMarkerPrefix.size()) != kMarkerPrefix) return std::string(*line);
    }
    return std::nullopt;
}

std::string remove_tag_blocks(std::string_view text, std::string_view tag) {
    std::string out(text);
    std::string lowered = ascii_lowered(text);
    const std::string open_pattern = "<" + ascii_lowered(tag);
    const std::string close_pattern = "</" + ascii_lowered(tag) + ">";
    std::size_t from = 0;
    while (true) {
        const std::size_t open = lowered.find(open_pattern, from);
        if (open == std::string::npos) return out;
        const std::size_t close = lowered.find(close_pattern, open);
        if (close == std::string::npos) return out.substr(0, open);
        const std::size_t len = close + close_pattern.size() - open;
        out.erase(open, len);
        lowered.erase(open, len);
        // Nothing before `open` matched, but the join may have formed an opening.
        from = open >= open_pattern.size() ? open - open_pattern.size() + 1 : 0;
    }
}

namespace {

// Unicode's format characters (general category Cf).
bool is_format_character(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kFormat[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Range& r : kFormat)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// The default-ignorable code points that are neither format characters nor
// variation selectors: the grapheme joiner, fillers and inherent vowels that
// draw nothing, and the code points kept unassigned for such use.
bool is_other_ignorable(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kIgnorable[] = {
        {0x034F, 0x034F},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x2065, 0x2065},
        {0x3164, 0x3164},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0xE0000, 0xE0000},
        {0xE0002, 0xE001F}, {0xE0080, 0xE00FF}, {0xE01F0, 0xE0FFF},
    };
    for (const Range& r : kIgnorable)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

// Written as code wherever it stands.
bool shown_as_code(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0x2028 || c == 0x2029) return true;
    if (c == 0x200C || c == 0x200D) return false;
    // The Braille blank is a letter that draws no dot.
    if (c == 0x2800) return true;
    return is_format_character(c) || is_other_ignorable(c);
}

// A blank that the line keeps (the line breaks and tabs are written as code):
// a run of them shows as empty room whose length cannot be told.
bool is_blank(char32_t c) {
    return c >= 0x20 && !shown_as_code(c) && is_unicode_whitespace(c);
}

// Blanks in a row from this many on are written out, with their count.
constexpr std::size_t kBlankRun = 3;

// "<U+XXXX>", or "<U+XXXX×n>" for n of them in a row.
void append_code(std::string& out, char32_t c, std::size_t count) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "<U+%04X", static_cast<unsigned>(c));
    out += hex;
    if (count > 1) out += "×" + std::to_string(count);
    out += '>';
}

}  // namespace

std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A variation selector is kept only right after a character it has a
    // registered sequence with: anywhere else it changes nothing and draws
    // nothing, and "vs\uFE0Fx.exe" would read as "vsx.exe". `base` is the
    // character before, or 0 (itself written as code) where none may be.
    char32_t base = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = decode_utf8(text, pos);
        if (c == kReplacementChar) {
            append_utf8(out, c);
            base = c;
            continue;
        }
        if (is_blank(c)) {
            // The whole run, then each stretch of one blank in it.
            std::vector<std::pair<char32_t, std::size_t>> run{{c, 1}};
            std::size_t count = 1, end = pos;
            for (std::size_t next = pos; next < text.size();) {
                const char32_t d = decode_utf8(text, next);
                if (d == kReplacementChar || !is_blank(d)) break;
                if (run.back().first == d)
                    ++run.back().second;
                else
                    run.emplace_back(d, 1);
                ++count;
                end = next;
            }
            if (count >= kBlankRun)
                for (const auto& [blank, n] : run) append_code(out, blank, n);
            else
                out.append(text.substr(start, end - start));
            pos = end;
            base = 0;
            continue;
        }
        const bool selector = is_variation_selector(c);
        if (shown_as_code(c) || (selector && !is_variation_sequence(base, c))) {
            append_code(out, c, 1);
            base = 0;
            continue;
        }
        out.append(text.substr(start, pos - start));
        // A selector or a joiner is no base for a selector after it.
        base = selector || c == 0x200C || c == 0x200D ? 0 : c;
    }
    return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

int compare_lowercase(std::string_view a, std::string_view b) {
    return unicode_lower(a).compare(unicode_lower(b));
}

std::string decimal(std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

std::string with_detail(std::string text, std::string_view detail) {
    if (detail.empty()) return text;
    text += "（";
    text += detail;
    text += "）";
    return text;
}

}  // namespace brenvo
