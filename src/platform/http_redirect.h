#pragma once
// Where an HTTP client may follow a redirect: the one rule both clients
// apply by hand before each hop (neither lets its library follow).
//
// A redirect is followed only from an https address to an https address on
// one of the hosts the client was given, at most kHttpMaxRedirects times; a
// 307 or 308, which repeats the request with its body, only to the same
// origin (scheme, host and port). 301 and 302 turn a POST into a GET, 303
// turns every request into a GET; a GET never carries a body. Anything else
// ends the exchange with one of the refusal texts below.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

inline constexpr int kHttpMaxRedirects = 10;

// An http or https address taken apart; `host` in lower case, without a
// trailing dot; `port` the stated one or the scheme's default.
struct HttpUrl {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 0;
    std::string target;  // path and query, never empty, without the fragment

    // "https://host:port/target", the form both clients send.
    std::string text() const;
    bool same_origin(const HttpUrl& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// Only what both clients read the same way: an http or https scheme, a host
// of letters, digits, dots and hyphens (no user part, no IPv6 literal), an
// optional port of 1 to 65535, and no blank, backslash, control or
// non-ASCII character anywhere.
std::optional<HttpUrl> parse_http_url(std::string_view text);

struct RedirectHop {
    HttpUrl url;
    std::string method;  // "GET" or "POST"
};

struct RedirectRule {
    // Host names a redirect may lead to, compared without letter case; a
    // ":port" and a trailing dot are ignored. Empty: no redirect is followed.
    std::vector<std::string> hosts;
    // Only for tests that have no TLS server: http may lead to http as well
    // (never https to http). See set_http_plain_redirects_for_testing.
    bool plain_http = false;
};

// The next hop after `status` with `location` answered `method` at `from`,
// or the refusal (`refusal` set, `next` empty). `hops` is the number of
// redirects already followed.
struct RedirectDecision {
    std::optional<RedirectHop> next;
    std::string refusal;
};
RedirectDecision decide_redirect(const HttpUrl& from, const std::string& method, int status,
                                 std::string_view location, const RedirectRule& rule, int hops);

// The rule a client built with these hosts applies (the test switch included).
RedirectRule http_redirect_rule(const std::vector<std::string>& hosts);

// A status the clients treat as a redirect when it carries a Location.
bool is_http_redirect_status(int status);

}  // namespace brenvo
