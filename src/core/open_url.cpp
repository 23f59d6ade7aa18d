#include "core/open_url.h"

#include "base/unicode.h"
#include "platform/shell.h"

namespace brenvo {
namespace {

bool starts_with_ascii_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_web_link(std::string_view link) {
    std::string_view rest;
    if (starts_with_ascii_nocase(link, "https://")) {
        rest = link.substr(8);
    } else if (starts_with_ascii_nocase(link, "http://")) {
        rest = link.substr(7);
    } else {
        return false;
    }
    for (std::size_t pos = 0; pos < link.size();) {
        const char32_t cp = decode_utf8(link, pos);
        // C0 and C1 controls and DEL: invisible in a link shown to the user,
        // and a browser may read them otherwise than this check does.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || is_unicode_whitespace(cp)) return false;
    }
    // The authority ends at the first "/", "?" or "#"; its host follows any
    // "user@" part and precedes any ":port".
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
        return host.size() > 2 && host.back() == ']';
    }
    host = host.substr(0, host.find(':'));
    return !host.empty();
}

OpenUrlResult open_url(std::string_view link) {
    const std::string trimmed = trim(link);
    if (trimmed.empty()) return {false, "链接为空"};
    if (!is_web_link(trimmed)) return {false, "链接无效，仅支持 http 或 https 链接：" + trimmed};
    const ShellExecuteResult r = shell().execute("open", trimmed, "", "", kSwShowNormal);
    if (r.value > 32) return {true, "已打开链接：" + trimmed};
    return {false, "打开链接失败，ShellExecuteW=" + std::to_string(r.value)};
}

}  // namespace brenvo
