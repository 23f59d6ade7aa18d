#include "base/unicode.h"

#include <algorithm>
#include <iterator>

namespace brenvo {
namespace {

struct CaseRange {
    char32_t first, last;
    std::int32_t delta;
    std::uint8_t stride;
};

#include "base/unicode_case_tables.inc"

struct CodeRange {
    char32_t first, last;
};

#include "base/unicode_alnum_table.inc"

struct VariationBase {
    char32_t base;
    std::uint32_t selectors;  // bits as the table's heading says
};

#include "base/unicode_variation_table.inc"

// The selector's bit in a base's mask; -1 for one the table has no bit for.
int variation_selector_bit(char32_t selector) {
    if (selector >= 0xFE00 && selector <= 0xFE0F) return static_cast<int>(selector - 0xFE00);
    if (selector >= 0x180B && selector <= 0x180D) return 16 + static_cast<int>(selector - 0x180B);
    if (selector == 0x180F) return 19;
    return -1;
}

template <std::size_t N>
char32_t map_case(const CaseRange (&table)[N], char32_t cp) {
    auto it = std::upper_bound(std::begin(table), std::end(table), cp,
                               [](char32_t c, const CaseRange& r) { return c < r.first; });
    if (it == std::begin(table)) return cp;
    const CaseRange& r = *std::prev(it);
    if (cp > r.last || (cp - r.first) % r.stride != 0) return cp;
    return static_cast<char32_t>(static_cast<std::int64_t>(cp) + r.delta);
}

bool is_cont(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

bool is_cased(char32_t cp) {
    return simple_upper(cp) != cp || simple_lower(cp) != cp;
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++pos;
        return kReplacementChar;
    }
    std::size_t p = pos + 1;
    for (int i = 0; i < need; ++i, ++p) {
        if (p >= s.size()) {
            pos = p;
            return kReplacementChar;
        }
        const auto b = static_cast<unsigned char>(s[p]);
        const unsigned char l = i == 0 ? lo : 0x80, h = i == 0 ? hi : 0xBF;
        if (b < l || b > h) {
            pos = p;
            return kReplacementChar;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = p;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) append_utf8(out, decode_utf8(bytes, pos));
    return out;
}

std::string whole_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        const char32_t cp = decode_utf8(bytes, pos);
        if (cp != kReplacementChar || bytes.substr(start, pos - start) == "\xEF\xBF\xBD")
            out.append(bytes.substr(start, pos - start));
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (b < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        if (decode_utf8(bytes, pos) == kReplacementChar) {
            // A literal U+FFFD (EF BF BD) is valid; anything else decoding to it is not.
            if (pos - start != 3 || bytes.substr(start, 3) != "\xEF\xBF\xBD") return false;
        }
    }
    return true;
}

std::u16string utf8_to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = decode_utf8(text, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = kReplacementChar;
        }
        append_utf8(out, u);
    }
    return out;
}

std::string utf16le_bytes_to_utf8(const std::uint8_t* data, std::size_t size) {
    std::u16string units;
    units.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return utf16_to_utf8(units);
}

std::vector<std::uint8_t> utf8_to_utf16le_bytes(std::string_view text, bool nul_terminated) {
    std::u16string units = utf8_to_utf16(text);
    if (nul_terminated) units.push_back(u'\0');
    std::vector<std::uint8_t> out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

char32_t simple_upper(char32_t cp) {
    return cp < 0x80 ? (cp >= 'a' && cp <= 'z' ? cp - 32 : cp) : map_case(kUpperRanges, cp);
}

char32_t simple_lower(char32_t cp) {
    return cp < 0x80 ? (cp >= 'A' && cp <= 'Z' ? cp + 32 : cp) : map_case(kLowerRanges, cp);
}

std::string unicode_lower(std::string_view text) {
    std::u32string cps;
    cps.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) cps.push_back(decode_utf8(text, pos));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t cp = cps[i];
        if (cp == 0x0130) {  // İ has a two-code-point lower-case form
            out.push_back('i');
            append_utf8(out, 0x0307);
        } else if (cp == 0x03A3) {
            const bool after_cased = i > 0 && is_cased(cps[i - 1]);
            const bool before_cased = i + 1 < cps.size() && is_cased(cps[i + 1]);
            append_utf8(out, after_cased && !before_cased ? 0x03C2 : 0x03C3);
        } else {
            append_utf8(out, simple_lower(cp));
        }
    }
    return out;
}

std::string name_fold_key(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) append_utf8(out, simple_upper(decode_utf8(text, pos)));
    return out;
}

bool is_unicode_whitespace(char32_t cp) {
    switch (cp) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool is_variation_selector(char32_t cp) {
    return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
           (cp >= 0x180B && cp <= 0x180D) || cp == 0x180F;
}

bool is_variation_sequence(char32_t base, char32_t selector) {
    const int bit = variation_selector_bit(selector);
    if (bit < 0) return false;
    auto it = std::lower_bound(std::begin(kVariationBases), std::end(kVariationBases), base,
                               [](const VariationBase& v, char32_t c) { return v.base < c; });
    return it != std::end(kVariationBases) && it->base == base && ((it->selectors >> bit) & 1u) != 0;
}

bool is_unicode_alphanumeric(char32_t cp) {
    auto it = std::upper_bound(std::begin(kAlphanumericRanges), std::end(kAlphanumericRanges), cp,
                               [](char32_t c, const CodeRange& r) { return c < r.first; });
    return it != std::begin(kAlphanumericRanges) && cp <= std::prev(it)->last;
}

std::string_view trim_view(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t pos = begin;
        if (!is_unicode_whitespace(decode_utf8(text, pos))) break;
        begin = pos;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && is_cont(static_cast<unsigned char>(text[start]))) --start;
        std::size_t pos = start;
        const char32_t cp = decode_utf8(text, pos);
        if (pos != end || !is_unicode_whitespace(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) {
    return std::string(trim_view(text));
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string ascii_lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

}  // namespace brenvo
