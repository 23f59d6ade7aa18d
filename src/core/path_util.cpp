#include "core/path_util.h"

#include <vector>

#include "base/unicode.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"

namespace brenvo {
namespace {

// Component kinds in the order paths sort them.
enum class Kind { Root, Current, Parent, Name };

struct Component {
    Kind kind;
    std::string_view name;  // a name; for the root, its text ("/", "C:\", "C:")
};

// The root of a path text and where its names start: "/" on Linux; on
// Windows a drive ("C:" alone is relative to that drive's current folder,
// "C:\" its root), a leading separator (the current drive's root) or two
// (a network share, whose server and share follow as names). The root's
// text is written with "\" and an upper-case drive letter, so "c:/x" and
// "C:\x" name one place.
std::size_t root_of(std::string_view s, std::string& root) {
#ifdef _WIN32
    std::size_t i = 0;
    if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
        root.push_back(static_cast<char>(s[0] & ~0x20));
        root.push_back(':');
        i = 2;
    }
    if (i < s.size() && is_path_separator(s[i])) {
        root.push_back('\\');
        ++i;
        if (i == 1 && i < s.size() && is_path_separator(s[i])) {
            root.push_back('\\');
            ++i;
        }
    }
    return i;
#else
    if (!s.empty() && s[0] == '/') {
        root = "/";
        return 1;
    }
    return 0;
#endif
}

std::vector<Component> components_of(std::string_view s, std::string& root) {
    std::vector<Component> out;
    std::size_t i = root_of(s, root);
    if (!root.empty()) out.push_back({Kind::Root, root});
    while (i < s.size()) {
        while (i < s.size() && is_path_separator(s[i])) ++i;
        std::size_t j = i;
        while (j < s.size() && !is_path_separator(s[j])) ++j;
        if (j > i) {
            std::string_view part = s.substr(i, j - i);
            if (part == ".") {
                if (out.empty()) out.push_back({Kind::Current, {}});  // only a leading "." counts
            } else if (part == "..") {
                out.push_back({Kind::Parent, {}});
            } else {
                out.push_back({Kind::Name, part});
            }
        }
        i = j;
    }
    return out;
}

}  // namespace

std::filesystem::path data_root_dir() {
    std::optional<std::filesystem::path> local = known_folder_path(KnownFolder::LocalAppData);
    const std::filesystem::path base = local ? *local : std::filesystem::path(".");
    return base / "brenvo" / "safety";
}

std::optional<std::filesystem::path> machine_data_dir() {
    std::optional<std::filesystem::path> programdata = windows_env_folder("PROGRAMDATA");
    if (!programdata) return std::nullopt;
    return *programdata / "Brenvo";
}

std::string path_text(const std::filesystem::path& p) {
    return path_to_utf8(p);
}

std::string canonical_path_text(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(p, ec);
    std::string text = path_text(ec ? p : resolved);
    for (char& c : text)
        if (c == '/') c = '\\';
    if (text.rfind("\\\\?\\UNC\\", 0) == 0) {
        text = "\\\\" + text.substr(8);
    } else if (text.rfind("\\\\?\\", 0) == 0) {
        text.erase(0, 4);
    }
    while (text.size() >= 4 && text.back() == '\\') text.pop_back();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

#ifdef _WIN32
namespace {

// A name the plain form reads as a device ("NUL", "con.txt", "COM1.log"):
// its part before the first dot, blanks after it dropped, compared without
// regard to case.
bool device_name(std::wstring_view name) {
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
    std::wstring upper;
    for (wchar_t c : name) upper.push_back(c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c);
    for (const wchar_t* d : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (upper == d) return true;
    if (upper.size() == 4 && (upper.rfind(L"COM", 0) == 0 || upper.rfind(L"LPT", 0) == 0)) {
        const wchar_t n = upper[3];
        return (n >= L'0' && n <= L'9') || n == L'\u00B9' || n == L'\u00B2' || n == L'\u00B3';
    }
    return false;
}

}  // namespace
#endif

std::filesystem::path plain_path_form(const std::filesystem::path& p) {
#ifdef _WIN32
    const std::wstring& text = p.native();
    std::wstring plain;
    std::size_t names_from = 0;  // where the names below the root begin in `plain`
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        plain = L"\\\\" + text.substr(8);
        names_from = 2;
    } else if (text.rfind(L"\\\\?\\", 0) == 0 && text.size() >= 7 && text[5] == L':' && text[6] == L'\\' &&
               ((text[4] >= L'A' && text[4] <= L'Z') || (text[4] >= L'a' && text[4] <= L'z'))) {
        plain = text.substr(4);
        names_from = 3;
    } else {
        return p;
    }
    if (plain.find(L'/') != std::wstring::npos) return p;
    std::size_t start = names_from;
    while (start <= plain.size()) {
        std::size_t end = plain.find(L'\\', start);
        if (end == std::wstring::npos) end = plain.size();
        const std::wstring_view name = std::wstring_view(plain).substr(start, end - start);
        // An empty name only at the very end (a trailing separator); "." and
        // ".." and names ending in a dot or a blank the plain form would
        // drop, and a device's name it would read as the device.
        if (name.empty() ? end != plain.size()
                         : (name.back() == L'.' || name.back() == L' ' || device_name(name)))
            return p;
        start = end + 1;
    }
    return std::filesystem::path(plain);
#else
    return p;
#endif
}

std::string path_key(std::string_view text) {
    while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.remove_suffix(1);
    return unicode_lower(text);
}

std::string path_key_of(const std::filesystem::path& p) {
    return path_key(path_text(p));
}

std::string expand_env_vars(std::string_view text) {
    const std::string_view trimmed = trim_view(text);
    if (trimmed.empty() || trimmed.find('%') == std::string_view::npos) return std::string(trimmed);
    const std::string expanded = expand_windows_environment(trimmed);
    if (expanded.empty()) return std::string(trimmed);
    return trim(expanded);
}

int compare_path_order(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::string root_a, root_b;
#ifdef _WIN32
    const std::string text_a = path_to_utf8(a), text_b = path_to_utf8(b);
#else
    const std::string& text_a = a.native();
    const std::string& text_b = b.native();
#endif
    const std::vector<Component> ca = components_of(text_a, root_a), cb = components_of(text_b, root_b);
    const std::size_t n = std::min(ca.size(), cb.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (ca[i].kind != cb[i].kind) return ca[i].kind < cb[i].kind ? -1 : 1;
        if (const int c = ca[i].name.compare(cb[i].name); c != 0) return c < 0 ? -1 : 1;
    }
    if (ca.size() == cb.size()) return 0;
    return ca.size() < cb.size() ? -1 : 1;
}

namespace {

std::string_view trim_quotes_and_space(std::string_view text) {
    for (;;) {
        const std::string_view before = text;
        text = trim_view(text);
        while (!text.empty() && text.front() == '"') text.remove_prefix(1);
        while (!text.empty() && text.back() == '"') text.remove_suffix(1);
        if (text == before) return text;
    }
}

}  // namespace

std::optional<std::string> extract_program_path(std::string_view text) {
    const std::string_view t = trim_view(text);
    if (t.empty()) return std::nullopt;
    if (t.front() == '"') {
        std::string_view rest = t.substr(1);
        return trim(rest.substr(0, rest.find('"')));
    }
    // The lower-cased text, one entry per code point of its lower-case form,
    // each remembering where its source code point ends in `t`: a match found
    // in the lower-cased form cuts the text as given.
    std::u32string lowered;
    std::vector<std::size_t> source_end;
    for (std::size_t pos = 0; pos < t.size();) {
        const char32_t cp = decode_utf8(t, pos);
        if (cp == 0x0130) {  // İ lowers to i + U+0307
            lowered.push_back(U'i');
            source_end.push_back(pos);
            lowered.push_back(0x0307);
        } else {
            lowered.push_back(simple_lower(cp));
        }
        source_end.push_back(pos);
    }
    for (const std::u32string_view ext : {U".exe", U".dll", U".ico", U".cpl"}) {
        const std::size_t at = std::u32string_view(lowered).find(ext);
        if (at == std::u32string_view::npos) continue;
        return std::string(trim_quotes_and_space(t.substr(0, source_end[at + ext.size() - 1])));
    }
    std::size_t pos = 0;
    while (pos < t.size()) {
        const std::size_t start = pos;
        if (is_unicode_whitespace(decode_utf8(t, pos))) return std::string(t.substr(0, start));
    }
    return std::string(t);
}

}  // namespace brenvo
