#include "platform/http.h"

#include <gtest/gtest.h>

#include "fakes/local_https_server.h"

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
    EXPECT_EQ(sent.error, "Timeout was reached");
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(HttpTest, UntrustedCertificateIsRefused) {
    LocalHttpsServer server([](const RecordedRequest&) { return ScriptedReply{}; });
    ASSERT_TRUE(server.ok()) << server.error();
    HttpRequest req;
    req.url = server.url("/api");
    auto sent = client()->send(req);
    EXPECT_FALSE(sent.response);
    EXPECT_NE(sent.error.find("certificate"), std::string::npos) << sent.error;
    EXPECT_TRUE(server.requests().empty());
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

TEST_F(HttpTest, RedirectWithinHttpsIsFollowed) {
    LocalHttpsServer* self = nullptr;
    LocalHttpsServer server([&](const RecordedRequest& req) {
        ScriptedReply r;
        if (req.target == "/old") {
            r.status = 302;
            r.reason = "Found";
            r.headers = {{"Location", self->url("/new")}};
            r.body = "moved";
        } else {
            r.body = "installer";
        }
        return r;
    });
    self = &server;
    ASSERT_TRUE(server.ok()) << server.error();
    set_http_trusted_ca_for_testing(server.ca_file());
    HttpRequest req;
    req.url = server.url("/old");
    auto sent = client()->send(req);
    ASSERT_TRUE(sent.response) << sent.error;
    EXPECT_EQ(sent.response->status(), 200);
    EXPECT_EQ(read_http_body(*sent.response).body, "installer");
}

}  // namespace
}  // namespace brenvo
