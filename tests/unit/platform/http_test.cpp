#include "platform/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "fakes/local_https_server.h"
#include "platform/linux/http_curl_failure.h"

namespace brenvo {
namespace {

using test::LocalHttpsServer;
using test::RecordedRequest;
using test::ScriptedReply;

class HttpTest : public ::testing::Test {
protected:
    void TearDown() override { set_http_trusted_ca_for_testing(""); }

    static std::unique_ptr<HttpClient> client(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        HttpClientOptions options;
        options.timeout = timeout;
        auto r = http_service().create_client(options);
        EXPECT_TRUE(r.error.empty()) << r.error;
        return std::move(r.client);
    }

    // A GET of `path` from `server`, its certificate trusted.
    static HttpSendResult get(const LocalHttpsServer& server, const std::string& path = "/api") {
        EXPECT_TRUE(server.ok()) << server.error();
        set_http_trusted_ca_for_testing(server.ca_file());
        HttpRequest req;
        req.url = server.url(path);
        return client()->send(req);
    }
};

TEST_F(HttpTest, PostSendsExactlyTheBodyAndHeaderGivenAndReadsTheReply) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.body = "{\"code\":1}";
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());

    HttpRequest req;
    req.method = "POST";
    req.url = server.url("/api");
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    req.body = "w=app&h=update";
    auto sent = client()->send(req);
    ASSERT_TRUE(sent.response) << sent.error;
    EXPECT_EQ(sent.response->status(), 200);
    EXPECT_EQ(sent.response->content_length(), 10u);
    auto body = read_http_body(*sent.response);
    EXPECT_EQ(body.error, "");
    EXPECT_EQ(body.body, "{\"code\":1}");

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api");
    EXPECT_EQ(seen[0].body, "w=app&h=update");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].header("User-Agent"), "");
    EXPECT_EQ(seen[0].header("Expect"), "");
}

TEST_F(HttpTest, BodyWithoutLengthIsStreamedInBoundedReadsUntilTheConnectionCloses) {
    const std::string payload(300000, 'x');
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.body = payload;
        r.send_content_length = false;
        r.body_writes = 7;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());

    HttpRequest req;
    req.url = server.url("/file.exe");
    auto sent = client()->send(req);
    ASSERT_TRUE(sent.response) << sent.error;
    EXPECT_FALSE(sent.response->content_length().has_value());
    std::string got;
    char buf[1000];
    for (;;) {
        HttpRead r = sent.response->read(buf, sizeof(buf));
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_LE(r.bytes, sizeof(buf));
        if (r.bytes == 0) break;
        got.append(buf, r.bytes);
    }
    EXPECT_EQ(got, payload);
    EXPECT_EQ(server.requests().at(0).method, "GET");
}

TEST_F(HttpTest, ErrorStatusIsAResponseNotAFailure) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.status = 503;
        r.reason = "Whatever The Server Says";
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    HttpRequest req;
    req.url = server.url("/api");
    auto sent = client()->send(req);
    ASSERT_TRUE(sent.response) << sent.error;
    EXPECT_EQ(sent.response->status(), 503);
    // The standard phrase, not the server's own.
    EXPECT_EQ(http_status_text(503), "503 Service Unavailable");
    EXPECT_EQ(http_status_text(404), "404 Not Found");
    EXPECT_EQ(http_status_text(599), "599");
    // What the window shows instead: our own words, by class where a code
    // has none; the standard phrase goes to the log with the host.
    EXPECT_EQ(http_status_words(503), "503 服务不可用");
    EXPECT_EQ(http_status_words(404), "404 未找到");
    EXPECT_EQ(http_status_words(499), "499 请求被拒绝");
    EXPECT_EQ(http_status_words(599), "599 服务器错误");
    EXPECT_EQ(http_status_words(700), "700");
    EXPECT_EQ(http_status_detail("https://update.brenvo.localhost/api", 503),
              "update.brenvo.localhost: 503 Service Unavailable");
    EXPECT_EQ(http_status_detail("not an address", 404), "404 Not Found");
}

TEST_F(HttpTest, SilentServerFailsAfterTheTimeout) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.never_answer = true;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    HttpRequest req;
    req.url = server.url("/api");
    const auto start = std::chrono::steady_clock::now();
    auto sent = client(std::chrono::milliseconds(300))->send(req);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(sent.response);
    EXPECT_EQ(sent.error, "等待服务器响应超时");
    EXPECT_EQ(sent.detail, "127.0.0.1: Timeout was reached");
    EXPECT_TRUE(sent.timed_out);
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(HttpTest, UntrustedCertificateIsRefused) {
    LocalHttpsServer server([](const RecordedRequest&) { return ScriptedReply{}; });
    ASSERT_TRUE(server.ok()) << server.error();
    HttpRequest req;
    req.url = server.url("/api");
    auto sent = client()->send(req);
    EXPECT_FALSE(sent.response);
    EXPECT_EQ(sent.error, "服务器证书不受信任");
    EXPECT_NE(sent.detail.find("certificate"), std::string::npos) << sent.detail;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpTest, TrustedCertificateForAnotherNameIsRefused) {
    // Trusted, but made out for other names than the one the client asks for.
    for (const char* names : {"DNS:other.brenvo.localhost", "DNS:localhost", "IP:127.0.0.2"}) {
        SCOPED_TRACE(names);
        LocalHttpsServer server([](const RecordedRequest&) { return ScriptedReply{}; }, names);
        auto sent = get(server);
        EXPECT_FALSE(sent.response);
        EXPECT_EQ(sent.error, "服务器证书不受信任");
        EXPECT_NE(sent.detail.find("certificate"), std::string::npos) << sent.detail;
        EXPECT_TRUE(server.requests().empty());
    }
    // The same kind of certificate is accepted for the name it was made for.
    LocalHttpsServer named([](const RecordedRequest&) { return ScriptedReply{}; }, "DNS:localhost");
    ASSERT_TRUE(named.ok()) << named.error();
    set_http_trusted_ca_for_testing(named.ca_file());
    HttpRequest req;
    req.url = "https://localhost:" + std::to_string(named.port()) + "/api";
    auto sent = client()->send(req);
    EXPECT_TRUE(sent.response) << sent.error;
}

// The default build's service lives under localhost: such a name is reached
// on the loopback address with no resolver asked (none knows it), and the
// request and the certificate check keep the name.
TEST_F(HttpTest, NamesUnderLocalhostAreReachedOnLoopbackUnderTheirOwnName) {
    LocalHttpsServer server([](const RecordedRequest&) { return ScriptedReply{}; },
                            "DNS:update.brenvo.localhost");
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    const std::string authority = "update.brenvo.localhost:" + std::to_string(server.port());
    HttpRequest req;
    req.url = "https://" + authority + "/api";
    auto sent = client()->send(req);
    ASSERT_TRUE(sent.response) << sent.error;
    EXPECT_EQ(sent.response->status(), 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("Host"), authority);
    // Another name under localhost reaches the same server, whose certificate
    // does not carry it.
    req.url = "https://www.brenvo.localhost:" + std::to_string(server.port()) + "/api";
    auto other = client()->send(req);
    EXPECT_FALSE(other.response);
    EXPECT_EQ(other.error, "服务器证书不受信任");
    EXPECT_NE(other.detail.find("www.brenvo.localhost"), std::string::npos) << other.detail;
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HttpTest, BodyPastTheLimitFailsWithoutBeingReadWhole) {
    struct Case {
        const char* name;
        bool with_length;
        bool endless;
    };
    for (const Case c : {Case{"stated length", true, false}, Case{"no length", false, false},
                         Case{"endless body", false, true}}) {
        SCOPED_TRACE(c.name);
        LocalHttpsServer server([&](const RecordedRequest&) {
            ScriptedReply r;
            r.body = std::string(c.endless ? 65536 : 3000, 'x');
            r.send_content_length = c.with_length;
            r.endless = c.endless;
            return r;
        });
        auto sent = get(server);
        ASSERT_TRUE(sent.response) << sent.error;
        HttpBodyResult body = read_http_body(*sent.response, 2048, 1000);
        EXPECT_TRUE(body.too_large);
        EXPECT_EQ(body.error, kHttpBodyTooLarge);
        EXPECT_TRUE(body.body.empty());
    }
    // Exactly the limit is still a body.
    LocalHttpsServer exact([](const RecordedRequest&) {
        ScriptedReply r;
        r.body = std::string(2048, 'y');
        r.send_content_length = false;
        r.body_writes = 3;
        return r;
    });
    auto sent = get(exact);
    ASSERT_TRUE(sent.response) << sent.error;
    HttpBodyResult body = read_http_body(*sent.response, 2048, 1000);
    EXPECT_EQ(body.error, "");
    EXPECT_EQ(body.body, std::string(2048, 'y'));
}

TEST_F(HttpTest, WholeExchangeDeadlineEndsATrickleThatNoSingleReadTimeoutCatches) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.body = std::string(400, 'z');  // 20 s at one byte per 50 ms
        r.trickle_ms = 50;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    HttpClientOptions options;
    options.timeout = std::chrono::milliseconds(2000);
    options.whole_exchange = std::chrono::milliseconds(600);
    auto created = http_service().create_client(options);
    ASSERT_TRUE(created.client) << created.error;
    HttpRequest req;
    req.url = server.url("/api");
    const auto start = std::chrono::steady_clock::now();
    auto sent = created.client->send(req);
    ASSERT_TRUE(sent.response) << sent.error;
    HttpBodyResult body = read_http_body(*sent.response);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(body.error, "等待服务器响应超时");
    EXPECT_EQ(body.detail, "127.0.0.1: Timeout was reached");
    EXPECT_TRUE(body.timed_out);
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreSpokenRedirectsIncluded) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.status = 302;
        r.reason = "Found";
        r.headers = {{"Location", "file:///etc/hostname"}};
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());

    for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/x"),
                                   std::string("not a url"), server.url("/redirect")}) {
        HttpRequest req;
        req.url = url;
        auto sent = client()->send(req);
        EXPECT_FALSE(sent.response) << url;
        EXPECT_FALSE(sent.error.empty()) << url;
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

// Redirects stay on https and on the hosts the client was given; a 307 or
// 308 repeats a POST only to the same origin. The server answers on
// 127.0.0.1, which the client is not given; localhost (the same server) it is.
TEST_F(HttpTest, RedirectsAreFollowedOnlyWithinHttpsToTheGivenHosts) {
    LocalHttpsServer* self = nullptr;
    LocalHttpsServer server([&](const RecordedRequest& req) {
        const std::string port = std::to_string(self->port());
        ScriptedReply r;
        r.status = 302;
        r.reason = "Found";
        r.body = "moved";
        if (req.target == "/old") {
            r.headers = {{"Location", "https://localhost:" + port + "/new"}};
        } else if (req.target == "/to-ip") {
            r.headers = {{"Location", self->url("/new")}};
        } else if (req.target == "/down") {
            r.headers = {{"Location", "http://localhost:" + port + "/new"}};
        } else if (req.target == "/repost") {
            r.status = 307;
            r.reason = "Temporary Redirect";
            r.headers = {{"Location", "https://localhost:" + port + "/new"}};
        } else if (req.target == "/again") {
            r.status = 307;
            r.reason = "Temporary Redirect";
            r.headers = {{"Location", "/new"}};
        } else {
            r.status = 200;
            r.reason = "OK";
            r.body = "installer " + req.method + " " + req.body;
        }
        return r;
    });
    self = &server;
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    struct Case {
        const char* path;
        const char* method;
        std::string expected;  // the body read at the end, or the send's error
        std::vector<std::string> seen;
        const char* host = "127.0.0.1";  // where the first request goes
    } cases[] = {
        {"/old", "GET", "installer GET ", {"GET /old", "GET /new"}},
        {"/old", "POST", "installer GET ", {"POST /old", "GET /new"}},
        {"/again", "POST", "installer POST a=1", {"POST /again", "POST /new"}, "localhost"},
        {"/to-ip", "GET", "拒绝跟随重定向：目标主机 127.0.0.1 不在允许的范围内", {"GET /to-ip"}},
        {"/down", "POST", "拒绝跟随重定向：目标不是 HTTPS 地址", {"POST /down"}},
        {"/repost",
         "POST",
         "拒绝跟随重定向：不会把请求内容重新发送到另一来源 https://localhost:" +
             std::to_string(server.port()),
         {"POST /repost"}},
    };
    std::size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        HttpClientOptions options;
        options.timeout = std::chrono::seconds(10);
        options.redirect_hosts = {"localhost"};
        auto created = http_service().create_client(options);
        ASSERT_TRUE(created.client) << created.error;
        HttpRequest req;
        req.method = c.method;
        req.url = "https://" + std::string(c.host) + ":" + std::to_string(server.port()) + c.path;
        if (req.method == "POST") req.body = "a=1";
        auto sent = created.client->send(req);
        if (sent.response) {
            EXPECT_EQ(sent.response->status(), 200);
            EXPECT_EQ(read_http_body(*sent.response).body, c.expected);
        } else {
            EXPECT_EQ(sent.error, c.expected);
        }
        std::vector<std::string> seen;
        const auto all = server.requests();
        for (std::size_t i = before; i < all.size(); ++i) seen.push_back(all[i].method + " " + all[i].target);
        before = all.size();
        EXPECT_EQ(seen, c.seen);
    }

    // A client given no hosts follows no redirect at all.
    auto none = client()->send(HttpRequest{"GET", server.url("/old"), {}, {}});
    EXPECT_FALSE(none.response);
    EXPECT_EQ(none.error, "拒绝跟随重定向：目标主机 localhost 不在允许的范围内");
}

// A TCP socket bound to a free port of 127.0.0.1, listening unless told not
// to; -1 when the system refuses. `port` gets the port.
int loopback_socket(std::uint16_t* port, bool listening = true) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        (listening && ::listen(fd, 4) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// A CONNECT proxy on 127.0.0.1 for one tunnel: whatever host the client names,
// the tunnel goes to 127.0.0.1 at the port it names.
class LocalConnectProxy {
public:
    LocalConnectProxy() {
        listen_fd_ = loopback_socket(&port_);
        if (listen_fd_ < 0) return;
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalConnectProxy() {
        ::shutdown(listen_fd_, SHUT_RDWR);
        ::close(listen_fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t port() const { return port_; }
    bool tunnelled() const { return tunnelled_; }

private:
    void serve() {
        int client = ::accept(listen_fd_, nullptr, nullptr);
        if (client < 0) return;
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && ::read(client, &c, 1) == 1) head += c;
        const std::size_t colon = head.find(':');
        const std::size_t space = head.find(' ', colon);
        int upstream = -1;
        if (head.rfind("CONNECT ", 0) == 0 && colon != std::string::npos && space != std::string::npos) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(static_cast<std::uint16_t>(std::atoi(head.substr(colon + 1).c_str())));
            upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
                ::close(upstream);
                upstream = -1;
            }
        }
        if (upstream >= 0) {
            tunnelled_ = true;
            const std::string ok = "HTTP/1.1 200 Connection established\r\nProxy-Agent: test\r\n\r\n";
            (void)!::write(client, ok.data(), ok.size());
            relay(client, upstream);
            ::close(upstream);
        }
        ::close(client);
    }
    static void relay(int a, int b) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buf[16384];
        for (;;) {
            if (::poll(fds, 2, 10000) <= 0) return;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::read(fds[i].fd, buf, sizeof(buf));
                if (n <= 0) return;
                if (::write(fds[1 - i].fd, buf, static_cast<std::size_t>(n)) != n) return;
            }
        }
    }

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> tunnelled_{false};
    std::thread thread_;
};

TEST_F(HttpTest, ReplyThroughAProxyTunnelCarriesTheServersStatus) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.status = 404;
        r.reason = "Not Found";
        r.body = "gone";
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    LocalConnectProxy proxy;
    ASSERT_NE(proxy.port(), 0);
    // 127.0.0.2 is not on the list of addresses that bypass a proxy.
    const std::string proxy_address = "http://127.0.0.1:" + std::to_string(proxy.port());
    ::setenv("https_proxy", proxy_address.c_str(), 1);
    HttpRequest req;
    req.url = "https://127.0.0.2:" + std::to_string(server.port()) + "/file";
    auto sent = client()->send(req);
    ::unsetenv("https_proxy");
    ASSERT_TRUE(sent.response) << sent.error;
    EXPECT_TRUE(proxy.tunnelled());
    // The proxy's own "200 Connection established" is not the answer.
    EXPECT_EQ(sent.response->status(), 404);
    EXPECT_EQ(sent.response->content_length(), 4u);
    EXPECT_EQ(read_http_body(*sent.response).body, "gone");
}

// A TCP listener on 127.0.0.1 that answers one connection with fixed bytes
// (none: it closes at once), whatever the client says: a peer that speaks no
// TLS, or one that hangs up.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply) : reply_(std::move(reply)) {
        listen_fd_ = loopback_socket(&port_);
        if (listen_fd_ < 0) return;
        thread_ = std::thread([this] {
            const int peer = ::accept(listen_fd_, nullptr, nullptr);
            if (peer < 0) return;
            // The client's first bytes are read before the answer, and what
            // it sends after is drained, so the close is an orderly one
            // (unread data would turn it into a reset).
            char buf[4096];
            pollfd in{peer, POLLIN, 0};
            if (::poll(&in, 1, 2000) > 0) (void)!::read(peer, buf, sizeof(buf));
            if (!reply_.empty()) (void)!::write(peer, reply_.data(), reply_.size());
            ::shutdown(peer, SHUT_WR);
            while (::poll(&in, 1, 2000) > 0 && ::read(peer, buf, sizeof(buf)) > 0) {
            }
            ::close(peer);
        });
    }
    ~RawReplyServer() {
        ::shutdown(listen_fd_, SHUT_RDWR);
        ::close(listen_fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t port() const { return port_; }

private:
    std::string reply_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

bool has_latin_letter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Each kind of failure a peer on this machine can cause is worded in the
// window's language; libcurl's own words, with the host asked, are kept for
// the log only.
TEST_F(HttpTest, FailuresReadInChineseWithTheHostAndTheClientsWordsForTheLog) {
    LocalHttpsServer silent([](const RecordedRequest&) {
        ScriptedReply r;
        r.never_answer = true;
        return r;
    });
    LocalHttpsServer untrusted([](const RecordedRequest&) { return ScriptedReply{}; });
    ASSERT_TRUE(silent.ok() && untrusted.ok());
    RawReplyServer plain("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    RawReplyServer hangs_up("");
    ASSERT_NE(plain.port(), 0);
    ASSERT_NE(hangs_up.port(), 0);
    // A port nothing listens on: bound, never listened, closed again.
    std::uint16_t closed_port = 0;
    const int unused = loopback_socket(&closed_port, false);
    ASSERT_GE(unused, 0);
    ::close(unused);
    const auto at = [](const char* scheme, std::uint16_t port) {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/api";
    };
    struct Case {
        const char* what;
        std::string url;
        std::string ca;  // trusted for the case; empty: the system's store
        const char* text;
        const char* words;  // part of libcurl's own words in the detail
        bool timed_out;
    };
    const Case cases[] = {
        {"nothing listens", at("https", closed_port), "", "无法连接到服务器", "onnect", false},
        {"no answer in time", silent.url("/api"), silent.ca_file(), "等待服务器响应超时",
         "Timeout was reached", true},
        {"certificate of no trusted issuer", untrusted.url("/api"), "", "服务器证书不受信任", "certificate",
         false},
        {"a peer that speaks no TLS", at("https", plain.port()), "", "无法建立安全连接", "SSL", false},
        {"a peer that hangs up", at("http", hangs_up.port()), "", "连接意外中断", "reply", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_http_trusted_ca_for_testing(c.ca);
        HttpRequest req;
        req.url = c.url;
        // Only the silent peer is waited out; the others answer at once, but
        // reading the system's certificate store may take seconds on a loaded
        // machine, and a time-out there would read as the wrong failure.
        auto sent = client(std::chrono::milliseconds(c.timed_out ? 1500 : 30000))->send(req);
        ASSERT_FALSE(sent.response);
        EXPECT_EQ(sent.error, c.text);
        EXPECT_FALSE(has_latin_letter(sent.error)) << sent.error;
        EXPECT_EQ(sent.detail.rfind("127.0.0.1: ", 0), 0u) << sent.detail;
        EXPECT_NE(sent.detail.find(c.words), std::string::npos) << sent.detail;
        EXPECT_EQ(sent.timed_out, c.timed_out);
    }
}

// The kinds no peer on this machine can cause (a name that does not
// resolve would ask a resolver elsewhere) are worded by the same table.
TEST_F(HttpTest, EveryClientErrorKindHasItsOwnChineseText) {
    struct Case {
        CURLcode code;
        const char* text;
    };
    const Case cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, "无法解析服务器地址"},
        {CURLE_COULDNT_RESOLVE_PROXY, "无法解析服务器地址"},
        {CURLE_COULDNT_CONNECT, "无法连接到服务器"},
        {CURLE_OPERATION_TIMEDOUT, "等待服务器响应超时"},
        {CURLE_SSL_CONNECT_ERROR, "无法建立安全连接"},
        {CURLE_PEER_FAILED_VERIFICATION, "服务器证书不受信任"},
        {CURLE_SSL_CACERT_BADFILE, "服务器证书不受信任"},
        {CURLE_FILESIZE_EXCEEDED, kHttpBodyTooLarge},
        {CURLE_TOO_MANY_REDIRECTS, "重定向次数过多"},
        {CURLE_UNSUPPORTED_PROTOCOL, "请求地址无效"},
        {CURLE_RECV_ERROR, "连接意外中断"},
        {CURLE_WEIRD_SERVER_REPLY, "服务器的响应无效"},
        {CURLE_LDAP_CANNOT_BIND, "网络请求出错"},
    };
    for (const Case& c : cases) {
        const CurlFailure f = curl_failure(c.code, "", "update.brenvo.localhost");
        EXPECT_EQ(f.text, c.text) << c.code;
        EXPECT_EQ(f.detail, std::string("update.brenvo.localhost: ") + curl_easy_strerror(c.code)) << c.code;
        EXPECT_EQ(f.timed_out, c.code == CURLE_OPERATION_TIMEDOUT) << c.code;
    }
    // libcurl's words for the transfer, when it gave any, stand in the detail.
    EXPECT_EQ(
        curl_failure(CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: x.example", "x.example").detail,
        "x.example: Could not resolve host: x.example");
    EXPECT_EQ(curl_failure(CURLE_COULDNT_CONNECT, "words", "").detail, "words");
}

}  // namespace
}  // namespace brenvo
