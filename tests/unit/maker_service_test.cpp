#include "backend/maker_service.h"

#include <gtest/gtest.h>

#include "fakes/local_https_server.h"

namespace brenvo {
namespace {

using test::LocalHttpsServer;
using test::RecordedRequest;
using test::ScriptedReply;

TEST(MakerServiceForm, BodiesAreExactlyTheListedPairsInOrder) {
    EXPECT_EQ(encode_form(update_check_form()), "w=app&h=update&l=no&soft=25&softId=25&origin=brenvo");
    EXPECT_EQ(encode_form(launch_stats_form()), "w=app&h=softuseAd&l=no&soft_id=25&app_name=brenvo");
    EXPECT_EQ(encode_form({{"a b", "x&y=z"}, {"中", "~*._-"}}), "a+b=x%26y%3Dz&%E4%B8%AD=%7E*._-");
}

struct UpdateCase {
    const char* name;
    const char* body;
    const char* error;  // "" when a payload comes out
    const char* error_prefix;
};

TEST(MakerServiceDecode, UpdateReplies) {
    const UpdateCase cases[] = {
        {"no data", R"({"code":1})", "暂未获取到更新信息", nullptr},
        {"null data", R"({"code":1,"data":null,"message":"x"})", "暂未获取到更新信息", nullptr},
        {"code 0 without message", R"({"code":0})", "获取更新信息失败", nullptr},
        {"code 0 empty message", R"({"code":0,"message":""})", "获取更新信息失败", nullptr},
        {"code 0 with message", R"({"code":0,"message":"  服务维护中 "})", "  服务维护中 ", nullptr},
        {"code 2 with data", R"({"code":2,"data":{"version":"9"}})", "获取更新信息失败", nullptr},
        {"payload", R"({"code":1,"data":{"version":"1.2"}})", "", nullptr},
        {"no code", R"({"data":{"version":"1.2"}})", nullptr, "missing field `code`"},
        {"code as string", R"({"code":"1"})", nullptr, "invalid type for `code`"},
        {"code with fraction", R"({"code":1.0})", nullptr, "invalid type for `code`"},
        {"code with exponent", R"({"code":1e0})", nullptr, "invalid type for `code`"},
        {"code beyond 32 bits", R"({"code":2147483648})", nullptr, "invalid value for `code`"},
        {"data without version", R"({"code":1,"data":{"url":"https://a"}})", nullptr,
         "missing field `version`"},
        {"auto as string", R"({"code":1,"data":{"version":"2","auto":"1"}})", nullptr,
         "invalid type for `auto`"},
        {"url as null", R"({"code":1,"data":{"version":"2","url":null}})", nullptr, "invalid type for `url`"},
        {"message as number", R"({"code":0,"message":5})", nullptr, "invalid type for `message`"},
        {"data as array", R"({"code":1,"data":[]})", nullptr, "invalid type for `data`"},
        {"not an object", R"([1])", nullptr, "invalid type"},
        {"not json", "<html>", nullptr, "[json.exception.parse_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateDecode d = decode_update_response(c.body);
        if (c.error_prefix) {
            EXPECT_FALSE(d.value);
            EXPECT_EQ(d.error.rfind(c.error_prefix, 0), 0u) << d.error;
            continue;
        }
        ASSERT_TRUE(d.value) << d.error;
        UpdateCheckResult r = interpret_update_response(*d.value);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.payload.has_value(), std::string(c.error).empty());
    }
}

TEST(MakerServiceDecode, PayloadFieldsAndDefaults) {
    UpdateDecode only = decode_update_response(R"({"code":1,"data":{"version":"1.2","extra":[1]}})");
    ASSERT_TRUE(only.value && only.value->data);
    const UpdatePayload& p = *only.value->data;
    EXPECT_EQ(p.version, "1.2");
    EXPECT_EQ(p.url, "");
    EXPECT_EQ(p.downurl, "");
    EXPECT_EQ(p.updatelog, "");
    EXPECT_EQ(p.auto_download, 0);
    EXPECT_EQ(p.must, 0);
    EXPECT_EQ(p.updated, 0);

    UpdateDecode full = decode_update_response(
        R"({"code":1,"message":"ok","data":{"version":" 2.0 ","url":"https://u","downurl":"https://d",)"
        R"("updatelog":"<p>x</p>","auto":1,"must":-1,"_updated":7}})");
    ASSERT_TRUE(full.value && full.value->data);
    const UpdatePayload& f = *full.value->data;
    EXPECT_EQ(f.version, " 2.0 ");
    EXPECT_EQ(f.url, "https://u");
    EXPECT_EQ(f.downurl, "https://d");
    EXPECT_EQ(f.updatelog, "<p>x</p>");
    EXPECT_EQ(f.auto_download, 1);
    EXPECT_EQ(f.must, -1);
    EXPECT_EQ(f.updated, 7);
}

TEST(MakerServiceDecode, AdvertisementReplies) {
    using Kind = AdNoticeResult::Kind;
    struct Case {
        const char* body;
        Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {R"({"code":1,"data":{"adurl":"  https://ad.localhost/x \n"}})", Kind::Address,
         "https://ad.localhost/x"},
        {R"({"code":1,"data":{"adurl":"   "}})", Kind::None, ""},
        {R"({"code":1,"data":{"adurl":5}})", Kind::None, ""},
        {R"({"code":1,"data":["https://a"]})", Kind::None, ""},
        {R"({"code":1,"data":"https://a"})", Kind::None, ""},
        {R"({"code":1})", Kind::None, ""},
        {R"({"code":0,"data":{"adurl":"https://a"}})", Kind::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        AdDecode d = decode_soft_use_ad_response(c.body);
        ASSERT_TRUE(d.value) << d.error;
        AdNoticeResult r = interpret_ad_response(*d.value);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text, c.text);
    }
    EXPECT_FALSE(decode_soft_use_ad_response(R"({"data":{}})").value);
    EXPECT_FALSE(decode_soft_use_ad_response(R"({"code":true})").value);
}

class MakerServiceExchange : public ::testing::Test {
protected:
    void TearDown() override {
        set_http_trusted_ca_for_testing("");
        set_maker_service_config_for_testing(nullptr);
    }

    MakerServiceConfig config_for(const LocalHttpsServer& server) {
        set_http_trusted_ca_for_testing(server.ca_file());
        MakerServiceConfig c;
        c.api_address = server.url("/api");
        c.update_timeout = std::chrono::milliseconds(300);
        c.stats_timeout = std::chrono::milliseconds(300);
        return c;
    }
};

TEST_F(MakerServiceExchange, UpdateCheckPostsTheFormAndDecodesTheReply) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.body = R"({"code":1,"data":{"version":"1.0.1","downurl":"https://d"}})";
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    UpdateCheckResult r = fetch_update_info(config_for(server));
    ASSERT_TRUE(r.payload) << r.error;
    EXPECT_EQ(r.payload->version, "1.0.1");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api");
    EXPECT_EQ(seen[0].body, "w=app&h=update&l=no&soft=25&softId=25&origin=brenvo");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(MakerServiceExchange, FailureTextsOfBothExchanges) {
    int status = 503;
    bool silent = false;
    std::string body = "{}";
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.status = status;
        r.reason = "Nope";
        r.never_answer = silent;
        r.body = body;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    MakerServiceConfig config = config_for(server);

    EXPECT_EQ(fetch_update_info(config).error, "网络请求失败（503 Service Unavailable）");
    AdNoticeResult ad = report_launch(config);
    EXPECT_EQ(ad.kind, AdNoticeResult::Kind::Failure);
    EXPECT_EQ(ad.text, "上线统计请求失败（503 Service Unavailable）");

    status = 200;
    body = "not json";
    EXPECT_EQ(fetch_update_info(config).error.rfind("更新信息格式错误：[json.exception.parse_error", 0), 0u);
    EXPECT_EQ(report_launch(config).text.rfind("上线统计响应格式错误：", 0), 0u);

    silent = true;
    EXPECT_EQ(fetch_update_info(config).error, "网络请求失败：Timeout was reached");
    EXPECT_EQ(report_launch(config).text, "上线统计请求失败：Timeout was reached");

    EXPECT_EQ(server.requests().at(1).body, "w=app&h=softuseAd&l=no&soft_id=25&app_name=brenvo");
}

TEST_F(MakerServiceExchange, ReplyPastOneMebibyteIsMalformedAndNotReadOn) {
    bool endless = false;
    std::size_t size = kServiceReplyLimit + 1;
    LocalHttpsServer server([&](const RecordedRequest&) {
        ScriptedReply r;
        r.endless = endless;
        r.body = endless ? std::string(65536, ' ') : std::string(size, ' ');
        r.send_content_length = !endless;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    MakerServiceConfig config = config_for(server);
    config.update_timeout = config.stats_timeout = std::chrono::seconds(10);

    EXPECT_EQ(fetch_update_info(config).error, "更新信息格式错误：响应内容超过 1 MiB");
    endless = true;  // no length, no end: the cap ends it, not the time-out
    EXPECT_EQ(fetch_update_info(config).error, "更新信息格式错误：响应内容超过 1 MiB");
    EXPECT_EQ(report_launch(config).text, "上线统计响应格式错误：响应内容超过 1 MiB");

    // A reply of exactly the limit is read and decoded.
    endless = false;
    size = kServiceReplyLimit;
    EXPECT_EQ(fetch_update_info(config).error.rfind("更新信息格式错误：[json.exception.parse_error", 0), 0u);
}

TEST_F(MakerServiceExchange, OneDeadlineForTheWholeExchange) {
    LocalHttpsServer server([](const RecordedRequest&) {
        ScriptedReply r;
        r.body = R"({"code":1,"data":{"version":"1.0.1"}})";  // 15 s at a byte per 0.4 s
        r.trickle_ms = 400;
        return r;
    });
    ASSERT_TRUE(server.ok()) << server.error();
    MakerServiceConfig config = config_for(server);
    config.update_timeout = config.stats_timeout = std::chrono::milliseconds(900);
    // Each byte arrives well within the time-out; the exchange as a whole does not.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetch_update_info(config).error, "网络请求失败：Timeout was reached");
    EXPECT_EQ(report_launch(config).text, "上线统计请求失败：Timeout was reached");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(MakerServiceExchange, UnreachableServiceFailsWithTheSendPrefix) {
    MakerServiceConfig c;
    c.api_address = "https://127.0.0.1:1/api";
    c.stats_timeout = std::chrono::milliseconds(500);
    AdNoticeResult ad = report_launch(c);
    EXPECT_EQ(ad.kind, AdNoticeResult::Kind::Failure);
    EXPECT_EQ(ad.text.rfind("上线统计请求失败：", 0), 0u) << ad.text;
}

}  // namespace
}  // namespace brenvo
