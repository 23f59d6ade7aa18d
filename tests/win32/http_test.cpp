// The WinHTTP client against a small HTTP/1.1 server of the test on
// 127.0.0.1 (plain Winsock), which records what reached the wire.
#include "platform/http.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come before windows.h.
#include <wincrypt.h>
#include <winhttp.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win_support.h"

namespace brenvo {
namespace {

using std::chrono::milliseconds;

struct Recorded {
    std::string method, target, body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string header(std::string name) const {
        for (const auto& [n, v] : headers)
            if (_stricmp(n.c_str(), name.c_str()) == 0) return v;
        return {};
    }
};

struct Reply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool send_length = true;    // without it the body runs to the close
    bool never_answer = false;  // read the request, then say nothing until the server stops
    long stall_after = -1;      // send this many body bytes, then nothing until the server stops
    int trickle_ms = 0;         // one body byte per this many milliseconds
};

class LocalHttpServer {
public:
    using Handler = std::function<Reply(const Recorded&)>;

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listen_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof addr;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 8) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            if (current_ != INVALID_SOCKET) ::shutdown(current_, SD_BOTH);
        }
        woken_.notify_all();
        if (thread_.joinable()) {
            // A waiting accept is ended by a connection of our own, never by
            // closing the socket under it: Wine's server, whose poll still
            // held the closed socket, died on an assertion and took every
            // other test program of the run with it.
            SOCKET wake = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(port_);
            ::connect(wake, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            thread_.join();
            ::closesocket(wake);
        }
        ::closesocket(listen_);
        ::WSACleanup();
    }

    bool ok() const { return port_ != 0; }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<Recorded> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void serve() {
        for (;;) {
            SOCKET c = ::accept(listen_, nullptr, nullptr);
            if (c == INVALID_SOCKET) return;
            {
                // The socket is shut down by the stop only while it is ours.
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) {
                    ::closesocket(c);
                    return;
                }
                current_ = c;
            }
            serve_one(c);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                current_ = INVALID_SOCKET;
            }
            ::closesocket(c);
        }
    }

    // Says nothing more until the client goes away or the server stops.
    void hold(SOCKET c) {
        while (!stopping_within(20)) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(c, &readable);
            timeval none{};
            char byte;
            if (::select(0, &readable, nullptr, nullptr, &none) == 1 && ::recv(c, &byte, 1, 0) <= 0) return;
        }
    }

    // Waits until the server stops or `ms` pass; true when it stops.
    bool stopping_within(int ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return woken_.wait_for(lock, milliseconds(ms), [this] { return stop_; });
    }

    void serve_one(SOCKET c) {
        std::string in;
        char buf[4096];
        std::size_t head_end;
        while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
            const int n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, n);
        }
        Recorded r;
        std::size_t line_end = in.find("\r\n");
        const std::string first = in.substr(0, line_end);
        const std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
        if (sp1 == std::string::npos || sp2 <= sp1) return;  // not HTTP (a TLS hello, say)
        r.method = first.substr(0, sp1);
        r.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        std::size_t length = 0;
        for (std::size_t pos = line_end + 2; pos < head_end;) {
            const std::size_t end = in.find("\r\n", pos);
            const std::string line = in.substr(pos, end - pos);
            const std::size_t colon = line.find(':');
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value[0] == ' ') value.erase(0, 1);
            r.headers.emplace_back(line.substr(0, colon), value);
            if (_stricmp(line.substr(0, colon).c_str(), "Content-Length") == 0) length = std::stoul(value);
            pos = end + 2;
        }
        r.body = in.substr(head_end + 4);
        while (r.body.size() < length) {
            const int n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            r.body.append(buf, n);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(r);
        }
        const Reply reply = handler_(r);
        if (reply.never_answer) {
            hold(c);
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (const auto& [n, v] : reply.headers) head += n + ": " + v + "\r\n";
        if (reply.send_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (!send_all(c, head)) return;
        if (reply.trickle_ms > 0) {
            for (char ch : reply.body)
                if (!send_all(c, std::string(1, ch)) || stopping_within(reply.trickle_ms)) return;
            return;
        }
        if (reply.stall_after >= 0) {
            send_all(c, reply.body.substr(0, static_cast<std::size_t>(reply.stall_after)));
            hold(c);
            return;
        }
        send_all(c, reply.body);
        ::shutdown(c, SD_SEND);
    }

    static bool send_all(SOCKET c, const std::string& bytes) {
        std::size_t off = 0;
        while (off < bytes.size()) {
            const int n = ::send(c, bytes.data() + off, static_cast<int>(bytes.size() - off), 0);
            if (n <= 0) return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }

    Handler handler_;
    SOCKET listen_ = INVALID_SOCKET;
    SOCKET current_ = INVALID_SOCKET;  // under mutex_
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    std::vector<Recorded> seen_;
    std::thread thread_;
};

std::unique_ptr<HttpClient> client(milliseconds timeout = milliseconds(10000),
                                   std::optional<milliseconds> whole = std::nullopt) {
    HttpClientOptions options;
    options.timeout = timeout;
    options.whole_exchange = whole;
    auto r = http_service().create_client(options);
    EXPECT_TRUE(r.client) << r.error;
    return std::move(r.client);
}

HttpSendResult get(const std::string& url, milliseconds timeout = milliseconds(10000)) {
    HttpRequest req;
    req.url = url;
    return client(timeout)->send(req);
}

TEST(WinHttp, GetAndPostCarryExactlyWhatWasGiven) {
    LocalHttpServer server([](const Recorded& r) {
        Reply reply;
        reply.body = r.method == "POST" ? "{\"code\":1}" : "plain body";
        return reply;
    });
    ASSERT_TRUE(server.ok());

    auto got = get(server.url("/file?x=1&y=%E6%B8%85#frag"));
    ASSERT_TRUE(got.response) << got.error;
    EXPECT_EQ(got.response->status(), 200);
    EXPECT_EQ(got.response->content_length(), 10u);
    EXPECT_EQ(read_http_body(*got.response).body, "plain body");

    HttpRequest post;
    post.method = "POST";
    post.url = server.url("/api");
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    post.body = std::string("w=app&h=\0update", 15);
    auto sent = client()->send(post);
    ASSERT_TRUE(sent.response) << sent.error;
    auto body = read_http_body(*sent.response);
    EXPECT_EQ(body.error, "");
    EXPECT_EQ(body.body, "{\"code\":1}");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/file?x=1&y=%E6%B8%85");  // the fragment stays with the client
    EXPECT_EQ(seen[0].body, "");
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].target, "/api");
    EXPECT_EQ(seen[1].body, std::string("w=app&h=\0update", 15));
    EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[1].header("Content-Length"), "15");
    for (const auto& r : seen) {
        EXPECT_EQ(r.header("User-Agent"), "");
        EXPECT_EQ(r.header("Expect"), "");
    }
}

TEST(WinHttp, ErrorStatusIsAResponseAndABodyWithoutLengthRunsToTheClose) {
    const std::string payload(300000, 'x');
    LocalHttpServer server([&](const Recorded& r) {
        Reply reply;
        if (r.target == "/gone") {
            reply.status = 404;
            reply.reason = "Whatever The Server Says";
            reply.body = "gone";
        } else {
            reply.body = payload;
            reply.send_length = false;
        }
        return reply;
    });
    ASSERT_TRUE(server.ok());

    auto gone = get(server.url("/gone"));
    ASSERT_TRUE(gone.response) << gone.error;
    EXPECT_EQ(gone.response->status(), 404);
    EXPECT_EQ(gone.response->content_length(), 4u);
    EXPECT_EQ(read_http_body(*gone.response).body, "gone");

    auto streamed = get(server.url("/file.exe"));
    ASSERT_TRUE(streamed.response) << streamed.error;
    EXPECT_FALSE(streamed.response->content_length().has_value());
    std::string got;
    char buf[1000];
    for (;;) {
        HttpRead r = streamed.response->read(buf, sizeof buf);
        ASSERT_TRUE(r.ok()) << r.error;
        ASSERT_LE(r.bytes, sizeof buf);
        if (r.bytes == 0) break;
        got.append(buf, r.bytes);
    }
    EXPECT_EQ(got, payload);
    // The end is sticky.
    EXPECT_EQ(streamed.response->read(buf, sizeof buf).bytes, 0u);
}

TEST(WinHttp, TimeOutsOfTheSendOfOneReadAndOfTheWholeExchange) {
    LocalHttpServer server([](const Recorded& r) {
        Reply reply;
        reply.body = std::string(400, 'z');
        if (r.target == "/silent") reply.never_answer = true;
        if (r.target == "/stall") reply.stall_after = 4;
        if (r.target == "/trickle") reply.trickle_ms = 50;  // 20 s for the whole body
        return reply;
    });
    ASSERT_TRUE(server.ok());

    auto silent = get(server.url("/silent"), milliseconds(300));
    EXPECT_FALSE(silent.response);
    EXPECT_TRUE(silent.timed_out) << silent.error;
    EXPECT_FALSE(silent.error.empty());

    {  // the server answers one connection at a time: this one ends here
        auto stalled = get(server.url("/stall"), milliseconds(300));
        ASSERT_TRUE(stalled.response) << stalled.error;
        HttpBodyResult part = read_http_body(*stalled.response);
        EXPECT_TRUE(part.timed_out) << part.error;
        EXPECT_FALSE(part.error.empty());
        EXPECT_FALSE(part.too_large);
    }

    // Every byte comes well within the read time-out; only the whole
    // exchange's deadline ends it.
    HttpRequest req;
    req.url = server.url("/trickle");
    auto trickle = client(milliseconds(2000), milliseconds(600))->send(req);
    ASSERT_TRUE(trickle.response) << trickle.error;
    HttpBodyResult body = read_http_body(*trickle.response);
    EXPECT_TRUE(body.timed_out) << body.error;
    EXPECT_FALSE(body.error.empty());
}

TEST(WinHttp, BodyPastTheLimitFailsWithoutBeingReadWhole) {
    LocalHttpServer server([](const Recorded& r) {
        Reply reply;
        reply.body = std::string(r.target == "/exact" ? 2048 : 3000, 'x');
        reply.send_length = r.target == "/stated";
        return reply;
    });
    ASSERT_TRUE(server.ok());
    struct Case {
        const char* path;
        bool too_large;
    };
    for (const Case c : {Case{"/stated", true}, Case{"/unstated", true}, Case{"/exact", false}}) {
        SCOPED_TRACE(c.path);
        auto sent = get(server.url(c.path));
        ASSERT_TRUE(sent.response) << sent.error;
        HttpBodyResult body = read_http_body(*sent.response, 2048, 1000);
        EXPECT_EQ(body.too_large, c.too_large);
        EXPECT_EQ(body.error, c.too_large ? kHttpBodyTooLarge : "");
        EXPECT_EQ(body.body.size(), c.too_large ? 0u : 2048u);
    }
}

// Redirects under the rule both clients share. No https server runs here,
// so the rule as it stands is seen refusing every redirect from http; the
// test switch then lets http lead to http, and the hops themselves (every
// form of Location, the methods, ten hops at most, the host and origin
// checks) are followed by hand as on the other system.
TEST(WinHttp, RedirectsFollowTheSharedRule) {
    LocalHttpServer* self = nullptr;
    LocalHttpServer server([&](const Recorded& r) {
        const std::string port = std::to_string(self->port());
        Reply reply;
        reply.status = 302;
        reply.reason = "Found";
        reply.body = "moved";
        if (r.target == "/old") {
            reply.headers = {{"Location", self->url("/dir/a")}};
        } else if (r.target == "/dir/a") {
            reply.headers = {{"Location", "b?x=1"}};
        } else if (r.target == "/dir/b?x=1") {
            reply.headers = {{"Location", "/new"}};
        } else if (r.target == "/form") {
            reply.status = 303;
            reply.reason = "See Other";
            reply.headers = {{"Location", "/new"}};
        } else if (r.target == "/again") {
            reply.status = 307;
            reply.reason = "Temporary Redirect";
            reply.headers = {{"Location", "/new"}};
        } else if (r.target == "/repost") {
            reply.status = 307;
            reply.reason = "Temporary Redirect";
            reply.headers = {{"Location", "http://localhost:" + port + "/new"}};
        } else if (r.target == "/outside") {
            reply.headers = {{"Location", "http://127.0.0.2:" + port + "/new"}};
        } else if (r.target == "/loop") {
            reply.headers = {{"Location", "/loop"}};
        } else if (r.target == "/away") {
            reply.headers = {{"Location", "file:///C:/windows/win.ini"}};
        } else if (r.target == "/nowhere") {
            reply.status = 301;  // no Location: the redirect is the answer
        } else {
            reply.status = 200;
            reply.body = "installer " + r.method + " " + r.body;
        }
        return reply;
    });
    self = &server;
    ASSERT_TRUE(server.ok());
    std::size_t before = 0;
    auto seen = [&server, &before] {
        std::vector<std::string> out;
        const auto all = server.requests();
        for (std::size_t i = before; i < all.size(); ++i) out.push_back(all[i].method + " " + all[i].target);
        before = all.size();
        return out;
    };
    auto send = [&server](const char* method, const std::string& path) {
        HttpClientOptions options;
        options.timeout = milliseconds(10000);
        options.redirect_hosts = {"127.0.0.1", "localhost"};
        auto created = http_service().create_client(options);
        EXPECT_TRUE(created.client) << created.error;
        HttpRequest req;
        req.method = method;
        req.url = server.url(path);
        if (req.method == "POST") req.body = "a=1";
        return created.client->send(req);
    };

    auto plain = send("GET", "/old");
    EXPECT_FALSE(plain.response);
    EXPECT_EQ(plain.error, "拒绝跟随重定向：只在 HTTPS 地址之间跟随重定向");
    EXPECT_EQ(seen(), (std::vector<std::string>{"GET /old"}));

    set_http_plain_redirects_for_testing(true);
    struct Case {
        const char* method;
        const char* path;
        std::string expected;  // the body read at the end, or the send's error
        std::vector<std::string> seen;
    } cases[] = {
        {"GET", "/old", "installer GET ", {"GET /old", "GET /dir/a", "GET /dir/b?x=1", "GET /new"}},
        {"POST", "/old", "installer GET ", {"POST /old", "GET /dir/a", "GET /dir/b?x=1", "GET /new"}},
        {"POST", "/form", "installer GET ", {"POST /form", "GET /new"}},
        {"POST", "/again", "installer POST a=1", {"POST /again", "POST /new"}},
        {"POST",
         "/repost",
         "拒绝跟随重定向：不会把请求内容重新发送到另一来源 http://localhost:" + std::to_string(server.port()),
         {"POST /repost"}},
        {"GET", "/outside", "拒绝跟随重定向：目标主机 127.0.0.2 不在允许的范围内", {"GET /outside"}},
        {"GET", "/away", "拒绝跟随重定向：目标不是 HTTPS 地址", {"GET /away"}},
        {"GET", "/loop", "重定向次数过多（超过 10 次）", std::vector<std::string>(11, "GET /loop")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        auto sent = send(c.method, c.path);
        if (sent.response) {
            EXPECT_EQ(sent.response->status(), 200);
            EXPECT_EQ(read_http_body(*sent.response).body, c.expected);
        } else {
            EXPECT_EQ(sent.error, c.expected);
        }
        EXPECT_EQ(seen(), c.seen);
    }
    auto nowhere = send("GET", "/nowhere");
    ASSERT_TRUE(nowhere.response) << nowhere.error;
    EXPECT_EQ(nowhere.response->status(), 301);
    set_http_plain_redirects_for_testing(false);
}

// Names under localhost are this machine's own (RFC 6761), and the default
// build's service lives there: the client reaches them on the loopback
// address without asking any resolver, and the request still names the host
// it was given. Inside the loopback-only network of the test run
// (scripts/loopback_only.sh) the only resolver refuses every query and
// writes its name down; a lookup fails the request there, and the log shows
// it.
TEST(WinHttp, NamesUnderLocalhostAreReachedOnLoopbackWithoutALookup) {
    LocalHttpServer server([](const Recorded& r) {
        Reply reply;
        reply.body = "here " + r.method;
        return reply;
    });
    ASSERT_TRUE(server.ok());
    const std::string port = std::to_string(server.port());
    // A trailing dot names the same host, and a resolver would be asked for
    // it just the same.
    const std::vector<std::string> hosts = {"update.brenvo.localhost", "WWW.Brenvo.LocalHost",
                                            "deep.er.brenvo.localhost", "update.brenvo.localhost."};
    for (const std::string& host : hosts) {
        SCOPED_TRACE(host);
        HttpRequest post;
        post.method = "POST";
        post.url = "http://" + host + ":" + port + "/api";
        post.body = "w=app";
        auto sent = client(milliseconds(5000))->send(post);
        ASSERT_TRUE(sent.response) << sent.error;
        EXPECT_EQ(read_http_body(*sent.response).body, "here POST");
    }
    // https as well: the client speaks TLS on the loopback address (which
    // this server cannot answer) rather than failing to find the name.
    auto tls = get("https://update.brenvo.localhost:" + port + "/api", milliseconds(2000));
    EXPECT_FALSE(tls.response);
    EXPECT_EQ(tls.error.find("(os error " + std::to_string(ERROR_WINHTTP_NAME_NOT_RESOLVED) + ")"),
              std::string::npos)
        << tls.error;
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), hosts.size());
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        EXPECT_EQ(seen[i].header("Host"), hosts[i] + ":" + port);
        EXPECT_EQ(seen[i].body, "w=app");
    }
    if (const char* record = std::getenv("BRENVO_DNS_RECORD")) {
        std::ifstream in(record);
        const std::string asked((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(asked.find("brenvo.localhost"), std::string::npos) << "the resolver was asked:\n" << asked;
    }
}

TEST(WinHttp, RequestsTheClientDoesNotSpeakFailWithoutTraffic) {
    LocalHttpServer server([](const Recorded&) { return Reply{}; });
    ASSERT_TRUE(server.ok());
    for (const std::string& url : {std::string("file:///C:/windows/win.ini"),
                                   std::string("ftp://127.0.0.1/x"), std::string("not a url")}) {
        auto sent = get(url);
        EXPECT_FALSE(sent.response) << url;
        EXPECT_FALSE(sent.error.empty()) << url;
    }
    HttpRequest put;
    put.method = "PUT";
    put.url = server.url("/api");
    auto refused = client()->send(put);
    EXPECT_FALSE(refused.response);
    EXPECT_EQ(refused.error, "不支持的请求方法：PUT");

    // One client, one request.
    auto once = client();
    HttpRequest req;
    req.url = server.url("/api");
    EXPECT_TRUE(once->send(req).response);
    EXPECT_FALSE(once->send(req).response);
    EXPECT_EQ(server.requests().size(), 1u);
}

// An https address is never spoken to in plain text, and a test authority,
// which this client cannot trust without changing the system's store, is a
// clear failure rather than a silent pass.
TEST(WinHttp, HttpsStaysTlsAndTheTestAuthorityIsRefused) {
    LocalHttpServer server([](const Recorded&) { return Reply{}; });
    ASSERT_TRUE(server.ok());
    const std::string https =
        "https://127.0.0.1:" + server.url("").substr(std::string("http://127.0.0.1:").size());
    auto plain = get(https + "/api", milliseconds(2000));
    EXPECT_FALSE(plain.response);
    EXPECT_FALSE(plain.error.empty());

    set_http_trusted_ca_for_testing("C:\\ca.pem");
    auto seam = get(https + "/api");
    set_http_trusted_ca_for_testing("");
    EXPECT_FALSE(seam.response);
    EXPECT_EQ(seam.error, "此系统上的 HTTP 客户端不能信任测试用的证书颁发机构");
    EXPECT_TRUE(server.requests().empty());
}

// A self-signed authority made with CryptoAPI in a key container of its own,
// written as PEM.
class TestAuthority {
public:
    explicit TestAuthority(const std::filesystem::path& pem)
        : container_(L"brenvo-test-ca-" + std::to_wstring(::GetCurrentProcessId())) {
        ::CryptAcquireContextW(&prov_, container_.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                               CRYPT_DELETEKEYSET);
        prov_ = 0;
        HCRYPTKEY key = 0;
        BYTE name[128];
        DWORD name_size = sizeof name;
        if (!::CryptAcquireContextW(&prov_, container_.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                                    CRYPT_NEWKEYSET) ||
            !::CryptGenKey(prov_, AT_KEYEXCHANGE, (2048u << 16) | CRYPT_EXPORTABLE, &key) ||
            !::CertStrToNameW(X509_ASN_ENCODING, L"CN=brenvo test", CERT_X500_NAME_STR, nullptr, name,
                              &name_size, nullptr))
            return;
        ::CryptDestroyKey(key);
        CERT_NAME_BLOB subject{name_size, name};
        CRYPT_KEY_PROV_INFO key_info{};
        key_info.pwszContainerName = const_cast<wchar_t*>(container_.c_str());
        key_info.pwszProvName = const_cast<wchar_t*>(MS_ENH_RSA_AES_PROV_W);
        key_info.dwProvType = PROV_RSA_AES;
        key_info.dwKeySpec = AT_KEYEXCHANGE;
        CRYPT_ALGORITHM_IDENTIFIER sha256{const_cast<char*>(szOID_RSA_SHA256RSA), {}};
        cert_ = ::CertCreateSelfSignCertificate(prov_, &subject, 0, &key_info, &sha256, nullptr, nullptr,
                                                nullptr);
        DWORD size = 0;
        if (!cert_ || !::CryptBinaryToStringA(cert_->pbCertEncoded, cert_->cbCertEncoded,
                                              CRYPT_STRING_BASE64HEADER, nullptr, &size))
            return;
        std::string text(size, '\0');
        ::CryptBinaryToStringA(cert_->pbCertEncoded, cert_->cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                               text.data(), &size);
        text.resize(size);
        std::ofstream(pem, std::ios::binary) << text;
        pem_ = win::narrow(pem.native());
    }
    ~TestAuthority() {
        if (cert_) ::CertFreeCertificateContext(cert_);
        if (prov_) ::CryptReleaseContext(prov_, 0);
        HCRYPTPROV gone = 0;
        ::CryptAcquireContextW(&gone, container_.c_str(), MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES,
                               CRYPT_DELETEKEYSET);
    }
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    PCCERT_CONTEXT cert() const { return cert_; }
    // The PEM file as UTF-8, empty when the authority could not be made.
    const std::string& pem() const { return pem_; }

private:
    std::wstring container_;
    HCRYPTPROV prov_ = 0;
    PCCERT_CONTEXT cert_ = nullptr;
    std::string pem_;
};

// The current user's trusted roots as the registry keeps them: the system
// store's collection view reports a removal on Wine without making it.
bool change_user_roots(PCCERT_CONTEXT cert, bool add) {
    HCERTSTORE roots =
        ::CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!roots) return false;
    bool done = false;
    if (add) {
        done = ::CertAddCertificateContextToStore(roots, cert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    } else if (PCCERT_CONTEXT found = ::CertFindCertificateInStore(roots, X509_ASN_ENCODING, 0,
                                                                   CERT_FIND_EXISTING, cert, nullptr)) {
        done = ::CertDeleteCertificateFromStore(found);
    }
    // The change reaches the registry when the store closes.
    return ::CertCloseStore(roots, 0) && done;
}

// The test authority is used only while the system itself trusts it: the
// client never widens the system's trust. The roots changed here are the
// user's own on Windows, and a throwaway prefix's under Wine.
TEST(WinHttp, TheTestAuthorityCountsOnlyWhileTheSystemTrustsIt) {
    if (!test::under_wine())
        GTEST_SKIP() << "changes the user's trusted roots; done only in Wine's throwaway prefix";
    test::WinTempDir dir("brenvo-http-ca");
    TestAuthority ca(dir / "ca.pem");
    ASSERT_FALSE(ca.pem().empty());
    LocalHttpServer server([](const Recorded&) { return Reply{}; });
    ASSERT_TRUE(server.ok());
    const std::string https =
        "https://127.0.0.1:" + server.url("").substr(std::string("http://127.0.0.1:").size()) + "/api";
    const std::string refusal = "此系统上的 HTTP 客户端不能信任测试用的证书颁发机构";

    set_http_trusted_ca_for_testing(ca.pem());
    EXPECT_EQ(get(https, milliseconds(2000)).error, refusal);
    ASSERT_TRUE(change_user_roots(ca.cert(), true));
    auto trusted = get(https, milliseconds(2000));
    const bool removed = change_user_roots(ca.cert(), false);
    // Past the seam the client speaks TLS, which this server cannot.
    EXPECT_FALSE(trusted.response);
    EXPECT_FALSE(trusted.error.empty());
    EXPECT_NE(trusted.error, refusal);
    ASSERT_TRUE(removed);
    EXPECT_EQ(get(https, milliseconds(2000)).error, refusal);
    set_http_trusted_ca_for_testing("");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace brenvo
