#include "platform/http_redirect.h"

#include <atomic>
#include <charconv>

#include "base/unicode.h"
#include "platform/http.h"

namespace brenvo {
namespace {

// A name as the allowed list and the parsed host compare: lower case, no
// port, no trailing dot.
std::string host_key(std::string_view name) {
    if (const auto colon = name.find(':'); colon != std::string_view::npos) name = name.substr(0, colon);
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    std::string out;
    for (char c : name) out.push_back(ascii_lower(c));
    return out;
}

// A Location's bytes as an address may hold them: non-ASCII bytes are
// percent-encoded (as both clients would send them); blanks, controls and
// backslashes make it no address at all (clients disagree about those).
std::optional<std::string> clean_reference(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == '\\') return std::nullopt;
        if (c >= 0x80) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// RFC 3986, 5.2.4.
std::string remove_dot_segments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            const auto cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const std::size_t next = in.find('/', 1);
            const std::size_t n = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, n));
            in.remove_prefix(n);
        }
    }
    return out;
}

// "scheme:" at the start of a reference (RFC 3986, 3.1).
bool has_scheme(std::string_view ref) {
    if (ref.empty() || !is_ascii_alpha(ref[0])) return false;
    for (std::size_t i = 1; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c == ':') return true;
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

std::string_view before_fragment(std::string_view s) {
    return s.substr(0, s.find('#'));
}

std::atomic<bool> g_plain_redirects{false};

}  // namespace

std::string HttpUrl::text() const {
    return scheme + "://" + host + ":" + std::to_string(port) + target;
}

std::optional<HttpUrl> parse_http_url(std::string_view text) {
    std::optional<std::string> clean = clean_reference(text);
    if (!clean) return std::nullopt;
    std::string_view s = before_fragment(*clean);
    HttpUrl url;
    const std::size_t colon = s.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    for (char c : s.substr(0, colon)) url.scheme.push_back(ascii_lower(c));
    if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
    s.remove_prefix(colon + 3);
    const std::size_t end = s.find_first_of("/?");
    std::string_view authority = s.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view() : s.substr(end);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority, port;
    if (const auto p = authority.find(':'); p != std::string_view::npos) {
        host = authority.substr(0, p);
        port = authority.substr(p + 1);
    }
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty() || host.front() == '.' || host.find("..") != std::string_view::npos) return std::nullopt;
    for (char c : host) {
        if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '.' && c != '-') return std::nullopt;
        url.host.push_back(ascii_lower(c));
    }
    url.port = url.scheme == "https" ? 443 : 80;
    if (!port.empty()) {
        int value = 0;
        const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || ptr != port.data() + port.size() || value < 1 || value > 65535)
            return std::nullopt;
        url.port = value;
    }
    std::string target(rest);
    if (target.empty() || target.front() == '?') target.insert(0, "/");
    const std::size_t q = target.find('?');
    url.target = remove_dot_segments(std::string_view(target).substr(0, q));
    if (url.target.empty()) url.target = "/";
    if (q != std::string::npos) url.target += target.substr(q);
    return url;
}

bool is_http_redirect_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectDecision decide_redirect(const HttpUrl& from, const std::string& method, int status,
                                 std::string_view location, const RedirectRule& rule, int hops) {
    RedirectDecision d;
    if (hops >= kHttpMaxRedirects) {
        d.refusal = "重定向次数过多（超过 " + std::to_string(kHttpMaxRedirects) + " 次）";
        return d;
    }
    std::optional<std::string> ref = clean_reference(location);
    std::optional<HttpUrl> to;
    if (ref) {
        const std::string_view r = *ref;
        if (has_scheme(r)) {
            std::string scheme;
            for (char c : r.substr(0, r.find(':'))) scheme.push_back(ascii_lower(c));
            if (scheme != "http" && scheme != "https") {
                d.refusal = "拒绝跟随重定向：目标不是 HTTPS 地址";
                return d;
            }
            to = parse_http_url(r);
        } else if (r.starts_with("//")) {
            to = parse_http_url(from.scheme + ":" + std::string(r));
        } else {
            const std::string_view rel = before_fragment(r);
            const std::size_t q = rel.find('?');
            const std::string_view path = rel.substr(0, q);
            const std::string_view from_path = std::string_view(from.target).substr(0, from.target.find('?'));
            std::string target;
            if (path.empty()) {
                target = std::string(from_path);
            } else if (path.front() == '/') {
                target = remove_dot_segments(path);
            } else {
                const std::size_t slash = from_path.rfind('/');
                target = remove_dot_segments(std::string(from_path.substr(0, slash + 1)) + std::string(path));
            }
            if (q != std::string_view::npos) {
                target += rel.substr(q);
            } else if (path.empty()) {
                // An empty reference keeps the query of the base.
                if (const auto bq = from.target.find('?'); bq != std::string::npos)
                    target += from.target.substr(bq);
            }
            HttpUrl u = from;
            u.target = target.empty() || target.front() != '/' ? "/" + target : target;
            to = u;
        }
    }
    if (!to) {
        d.refusal = "拒绝跟随重定向：目标地址无效";
        return d;
    }
    const bool plain_ok = rule.plain_http && from.scheme == "http";
    if (from.scheme != "https" && !plain_ok) {
        d.refusal = "拒绝跟随重定向：只在 HTTPS 地址之间跟随重定向";
        return d;
    }
    if (to->scheme != "https" && !(plain_ok && to->scheme == "http")) {
        d.refusal = "拒绝跟随重定向：目标不是 HTTPS 地址";
        return d;
    }
    bool allowed = false;
    for (const std::string& h : rule.hosts) allowed = allowed || (!h.empty() && host_key(h) == to->host);
    if (!allowed) {
        d.refusal = "拒绝跟随重定向：目标主机 " + to->host + " 不在允许的范围内";
        return d;
    }
    std::string next_method = method;
    if (status == 303 || ((status == 301 || status == 302) && method == "POST")) next_method = "GET";
    if ((status == 307 || status == 308) && method == "POST" && !to->same_origin(from)) {
        d.refusal = "拒绝跟随重定向：不会把请求内容重新发送到另一来源 " + to->scheme + "://" + to->host +
                    ":" + std::to_string(to->port);
        return d;
    }
    d.next = RedirectHop{std::move(*to), std::move(next_method)};
    return d;
}

void set_http_plain_redirects_for_testing(bool allowed) {
    g_plain_redirects = allowed;
}

RedirectRule http_redirect_rule(const std::vector<std::string>& hosts) {
    RedirectRule rule;
    rule.hosts = hosts;
    rule.plain_http = g_plain_redirects;
    return rule;
}

}  // namespace brenvo
