// The redirect rule both HTTP clients follow, on its own: where a Location
// leads from the address it answered, and which hops are refused.
#include "platform/http_redirect.h"

#include <gtest/gtest.h>

namespace brenvo {
namespace {

const RedirectRule kRule{{"update.brenvo.localhost", "WWW.Brenvo.Localhost:8443"}, false};

HttpUrl url(const std::string& text) {
    std::optional<HttpUrl> u = parse_http_url(text);
    EXPECT_TRUE(u) << text;
    return u.value_or(HttpUrl{});
}

TEST(HttpRedirect, WhereALocationLeadsAndWhichHopsAreRefused) {
    struct Case {
        const char* from;
        const char* method;
        int status;
        const char* location;
        const char* to;  // the next address, or the refusal text
        const char* next_method = "";
    } cases[] = {
        // Every form of reference, resolved against the address it answered.
        {"https://update.brenvo.localhost:8443/dir/a?q=1", "GET", 302, "https://www.brenvo.localhost/x",
         "https://www.brenvo.localhost:443/x", "GET"},
        {"https://update.brenvo.localhost:8443/dir/a?q=1", "GET", 301, "/new?a=1",
         "https://update.brenvo.localhost:8443/new?a=1", "GET"},
        {"https://update.brenvo.localhost:8443/dir/a?q=1", "GET", 302, "b?x=1",
         "https://update.brenvo.localhost:8443/dir/b?x=1", "GET"},
        {"https://update.brenvo.localhost/dir/sub/a", "GET", 302, "../c/./d#frag",
         "https://update.brenvo.localhost:443/dir/c/d", "GET"},
        {"https://update.brenvo.localhost/a/b", "GET", 302, "/../../x",
         "https://update.brenvo.localhost:443/x", "GET"},
        {"https://update.brenvo.localhost/a?q=1", "GET", 302, "?r=2",
         "https://update.brenvo.localhost:443/a?r=2", "GET"},
        {"https://update.brenvo.localhost/a", "GET", 302, "//www.brenvo.localhost:9/z",
         "https://www.brenvo.localhost:9/z", "GET"},
        {"https://update.brenvo.localhost/a", "GET", 302, "HTTPS://UPDATE.Brenvo.LOCALHOST./p",
         "https://update.brenvo.localhost:443/p", "GET"},
        {"https://update.brenvo.localhost/a", "GET", 302, "/%E4%B8%8B/\xe4\xb8\x8b",
         "https://update.brenvo.localhost:443/%E4%B8%8B/%E4%B8%8B", "GET"},
        // The method: 303 always, 301 and 302 from a POST give a GET; 307
        // and 308 repeat a POST, to the same origin only.
        {"https://update.brenvo.localhost/api", "POST", 303, "/done",
         "https://update.brenvo.localhost:443/done", "GET"},
        {"https://update.brenvo.localhost/api", "POST", 301, "https://www.brenvo.localhost/done",
         "https://www.brenvo.localhost:443/done", "GET"},
        {"https://update.brenvo.localhost/api", "POST", 307, "/api2",
         "https://update.brenvo.localhost:443/api2", "POST"},
        {"https://update.brenvo.localhost/api", "POST", 308, "https://update.brenvo.localhost:443/v2",
         "https://update.brenvo.localhost:443/v2", "POST"},
        {"https://update.brenvo.localhost/api", "GET", 307, "https://www.brenvo.localhost/api",
         "https://www.brenvo.localhost:443/api", "GET"},
        {"https://update.brenvo.localhost/api", "POST", 307, "https://www.brenvo.localhost/api",
         "拒绝跟随重定向：不会把请求内容重新发送到另一来源 https://www.brenvo.localhost:443"},
        {"https://update.brenvo.localhost:8443/api", "POST", 308, "https://update.brenvo.localhost/api",
         "拒绝跟随重定向：不会把请求内容重新发送到另一来源 https://update.brenvo.localhost:443"},
        // Never out of https, never to another host.
        {"https://update.brenvo.localhost/api", "POST", 307, "http://update.brenvo.localhost/api",
         "拒绝跟随重定向：目标不是 HTTPS 地址"},
        {"https://update.brenvo.localhost/api", "GET", 302, "file:///etc/passwd",
         "拒绝跟随重定向：目标不是 HTTPS 地址"},
        {"https://update.brenvo.localhost/api", "GET", 302, "ftp://update.brenvo.localhost/x",
         "拒绝跟随重定向：目标不是 HTTPS 地址"},
        {"http://update.brenvo.localhost/api", "GET", 302, "https://update.brenvo.localhost/api",
         "拒绝跟随重定向：只在 HTTPS 地址之间跟随重定向"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://127.0.0.2/api",
         "拒绝跟随重定向：目标主机 127.0.0.2 不在允许的范围内"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://update.brenvo.localhost.example.com/",
         "拒绝跟随重定向：目标主机 update.brenvo.localhost.example.com 不在允许的范围内"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://localhost/",
         "拒绝跟随重定向：目标主机 localhost 不在允许的范围内"},
        // What the two clients might read differently is no address at all.
        {"https://update.brenvo.localhost/api", "GET", 302, "https://update.brenvo.localhost@evil.example/",
         "拒绝跟随重定向：目标地址无效"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://update.brenvo.localhost\\@evil.example/",
         "拒绝跟随重定向：目标地址无效"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://update.brenvo.localhost/a b",
         "拒绝跟随重定向：目标地址无效"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://update.brenvo.localhost:99999/",
         "拒绝跟随重定向：目标地址无效"},
        {"https://update.brenvo.localhost/api", "GET", 302, "https://[::1]/", "拒绝跟随重定向：目标地址无效"},
        {"https://update.brenvo.localhost/api", "GET", 302, "/a\r\nSet-Cookie: x",
         "拒绝跟随重定向：目标地址无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.method + " " + std::to_string(c.status) + " " +
                     c.location);
        RedirectDecision d = decide_redirect(url(c.from), c.method, c.status, c.location, kRule, 0);
        if (d.next) {
            EXPECT_EQ(d.next->url.text(), c.to);
            EXPECT_EQ(d.next->method, c.next_method);
        } else {
            EXPECT_EQ(d.refusal, c.to);
        }
    }
}

TEST(HttpRedirect, TenHopsAtMostNoHostsNothingAndPlainHttpOnlyWhereTestsAllowIt) {
    const HttpUrl from = url("https://update.brenvo.localhost/a");
    EXPECT_TRUE(decide_redirect(from, "GET", 302, "/b", kRule, 9).next);
    EXPECT_EQ(decide_redirect(from, "GET", 302, "/b", kRule, 10).refusal, "重定向次数过多（超过 10 次）");
    EXPECT_EQ(decide_redirect(from, "GET", 302, "/b", RedirectRule{}, 0).refusal,
              "拒绝跟随重定向：目标主机 update.brenvo.localhost 不在允许的范围内");

    // The test switch lets http lead to http; https still never leads to http.
    const RedirectRule plain{{"127.0.0.1"}, true};
    RedirectDecision d = decide_redirect(url("http://127.0.0.1:8080/a"), "GET", 302, "/b", plain, 0);
    ASSERT_TRUE(d.next) << d.refusal;
    EXPECT_EQ(d.next->url.text(), "http://127.0.0.1:8080/b");
    EXPECT_EQ(decide_redirect(url("https://127.0.0.1/a"), "GET", 302, "http://127.0.0.1/b", plain, 0).refusal,
              "拒绝跟随重定向：目标不是 HTTPS 地址");
    EXPECT_EQ(decide_redirect(url("http://127.0.0.1/a"), "GET", 302, "http://127.0.0.2/b", plain, 0).refusal,
              "拒绝跟随重定向：目标主机 127.0.0.2 不在允许的范围内");
}

TEST(HttpRedirect, AddressesTheParserRefuses) {
    for (const char* text :
         {"", "not a url", "https://", "https:///x", "https://a..b/", "https://.a/", "https://a:0/",
          "https://a:12x/", "mailto:x@y", "https://a/\x7f", "https://a/b\\c", "https://\xe4\xb8\x8b/"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_http_url(text));
    }
    std::optional<HttpUrl> u = parse_http_url("HTTP://Host.Example./p?q#f");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->text(), "http://host.example:80/p?q");
}

}  // namespace
}  // namespace brenvo
