#include "backend/network/speed_test.h"

#include <gtest/gtest.h>

#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "unit/network_test_support.h"
#include "window/ports/network.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::fixture_reply;

TEST(SpeedTestMarkers, FiguresAndDetailFromTheirLines) {
    struct Case {
        const char* name;
        std::string output;
        std::optional<double> mbps, latency, jitter, dns;
        std::optional<std::string> download;
    } cases[] = {
        {"all four and the detail",
         "BRENVO_MBPS=312.47\nBRENVO_LATENCY=12.4\nBRENVO_JITTER=5\nBRENVO_DNS=23.61\nBRENVO_DOWNLOAD=312.47 "
         "Mbps",
         312.47, 12.4, 5.0, 23.61, "312.47 Mbps"},
        {"=- and empty values are absent",
         "BRENVO_MBPS=-\nBRENVO_LATENCY=\nBRENVO_DNS= - \nBRENVO_DOWNLOAD=-", std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"a decimal comma", "BRENVO_MBPS=95,25\nBRENVO_LATENCY=8,5", 95.25, 8.5, std::nullopt, std::nullopt,
         std::nullopt},
        {"a later line replaces an earlier one",
         "BRENVO_MBPS=10\nBRENVO_LATENCY=3\nBRENVO_MBPS=20\nBRENVO_LATENCY=-", 20.0, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"NaN and inf are no numbers",
         "BRENVO_MBPS=NaN\nBRENVO_LATENCY=inf\nBRENVO_JITTER=-Infinity\nBRENVO_DNS=1e999", std::nullopt,
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"an exponent", "BRENVO_MBPS=1e3\nBRENVO_DNS=2.5E-1", 1000.0, std::nullopt, std::nullopt, 0.25,
         std::nullopt},
        {"CRLF and leading blanks", "  BRENVO_MBPS=88.8\r\n\t BRENVO_DOWNLOAD=  8 路并发  \r\n", 88.8,
         std::nullopt, std::nullopt, std::nullopt, "8 路并发"},
        {"not a number, or not this key",
         "BRENVO_MBPS=12 Mbps\nBRENVO_MBPSX=5\nXBRENVO_LATENCY=5\nBRENVO_LATENCY 5\nBRENVO_JITTER=0x10",
         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedTestOutcome o = parse_speed_test_output(c.output);
        EXPECT_EQ(o.mbps, c.mbps);
        EXPECT_EQ(o.latency_ms, c.latency);
        EXPECT_EQ(o.jitter_ms, c.jitter);
        EXPECT_EQ(o.dns_ms, c.dns);
        EXPECT_EQ(o.download_detail, c.download);
    }
}

TEST(SpeedTestMarkers, TheReportKeepsEveryOtherLine) {
    SpeedTestOutcome o = parse_speed_test_output(
        "\r\n在线网卡：\r\n - 以太网 (1 Gbps)\r\n  BRENVO_SPEED_BEGIN=1\r\n延迟：平均 3 "
        "ms\r\nBRENVO_MBPS=1\r\n\r\n");
    EXPECT_EQ(o.report, "在线网卡：\n - 以太网 (1 Gbps)\n延迟：平均 3 ms");
}

TEST(SpeedTestAdapters, TheWalkOverTheReport) {
    struct Case {
        const char* name;
        const char* output;
        const char* adapters;
    } cases[] = {
        {"a list of two", "在线网卡：\n - 以太网 (1 Gbps)\n - WLAN (866.7 Mbps)\n延迟：平均 3 ms",
         "以太网 (1 Gbps)；WLAN (866.7 Mbps)"},
        {"every leading dash goes", "在线网卡：\n--- 以太网 (1 Gbps)", "以太网 (1 Gbps)"},
        {"no adapter up", "在线网卡：未检测到在线网卡\n延迟：平均 3 ms", "未检测到在线网卡"},
        // The failed read opens no list; its line is the adapter text all the same.
        {"a failed read", "网卡信息：获取失败，拒绝访问。\n延迟：平均 3 ms",
         "网卡信息：获取失败，拒绝访问。"},
        {"a failure closing the list", "在线网卡：\n - 以太网 (1 Gbps)\n网卡信息：获取失败，超时",
         "网卡信息：获取失败，超时"},
        // Past the adapter part a failure speaks of something else.
        {"a later failure", "在线网卡：\n - 以太网 (1 Gbps)\n延迟：平均 3 ms\nDNS 解析：测试失败，获取失败",
         "以太网 (1 Gbps)"},
        {"nothing said", "延迟：平均 3 ms", "未检测到在线网卡"},
        {"markers end the walk", "BRENVO_SPEED_BEGIN=1\n在线网卡：\n - 以太网 (1 Gbps)", "未检测到在线网卡"},
    };
    for (const Case& c : cases) EXPECT_EQ(speed_adapter_text(c.output), c.adapters) << c.name;
}

TEST(SpeedTestGauge, ScaleAtItsBoundaries) {
    const std::pair<float, float> cases[] = {
        {0.0f, 10.0f},      {10.0f, 10.0f},   {10.01f, 20.0f},   {20.0f, 20.0f},     {20.01f, 50.0f},
        {50.0f, 50.0f},     {50.01f, 100.0f}, {100.0f, 100.0f},  {100.01f, 200.0f},  {200.0f, 200.0f},
        {200.01f, 500.0f},  {500.0f, 500.0f}, {500.5f, 1000.0f}, {1000.0f, 1000.0f}, {1000.5f, 1000.0f},
        {1500.0f, 1000.0f}, {-3.0f, 10.0f},
    };
    for (const auto& [speed, scale] : cases) EXPECT_EQ(speed_gauge_scale(speed), scale) << speed;
}

struct SpeedTest : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    SpeedTest() {
        fake.install();
        h.install_handlers();
    }
    void run_with(const test::FakeReply& reply) {
        fake.clear_rules();
        fake.answer("powershell.exe", "", reply);
        h.network().fire_start_speed_test();
        h.settle();
    }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
};

TEST_F(SpeedTest, AMeasuredSpeedFillsTheGaugeAndEveryFigure) {
    fake.answer("powershell.exe", "", fixture_reply("speed_ok.txt"));
    h.network().fire_start_speed_test();
    EXPECT_TRUE(h.network().get_speed_test_running());
    EXPECT_EQ(h.network().get_network_view_index(), 4);
    EXPECT_EQ(h.network().get_speed_hint_text(), "正在测试下载速度...");
    EXPECT_EQ(h.shell().get_busy_text(), "正在执行网速测试...");
    EXPECT_TRUE(h.shell().get_busy());

    h.settle();
    EXPECT_FALSE(h.network().get_speed_test_running());
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_target(), 312.47f);
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_max(), 500.0f);
    EXPECT_EQ(h.network().get_speed_value_text(), "Mbps");
    EXPECT_EQ(h.network().get_speed_hint_text(), "测速完成");
    EXPECT_TRUE(h.network().get_speed_test_done());
    EXPECT_EQ(h.network().get_speed_latency_text(), "12 ms");
    EXPECT_EQ(h.network().get_speed_jitter_text(), "5 ms");
    EXPECT_EQ(h.network().get_speed_dns_text(), "24 ms");
    EXPECT_EQ(h.network().get_speed_download_text(),
              "312.47 Mbps（≈39.06 MB/s），8 路并发，采样 186.26 MB / 5 秒，来源 阿里云");
    EXPECT_EQ(h.network().get_speed_adapter_text(), "以太网 (1 Gbps)；WLAN (866.7 Mbps)");
    EXPECT_EQ(h.network().get_speed_test_summary(),
              "在线网卡：\n - 以太网 (1 Gbps)\n - WLAN (866.7 Mbps)\n延迟：平均 12.4 ms，最低 10 ms，最高 "
              "15.47 ms\n"
              "DNS 解析耗时：23.61 ms\n"
              "下载测速：312.47 Mbps（≈39.06 MB/s，8 路并发，采样 186.26 MB / 5 秒，来源 阿里云）\n"
              "说明：结果基于国内 CDN 镜像源 8 路并发采样估算下行带宽（5 秒稳态窗口），千兆链路通常能跑到 90 "
              "MB/s 以上。");
    EXPECT_EQ(h.shell().get_busy_text(), "网速测试完成");
    EXPECT_FALSE(h.shell().get_busy());
    EXPECT_EQ(last_log(), "INFO 已完成网速测试");
}

TEST_F(SpeedTest, WithoutADetailTheSpeedItselfIsTheDownloadText) {
    run_with({"BRENVO_MBPS=1e3\nBRENVO_LATENCY=12.4\n", "", 0, 0});
    EXPECT_EQ(h.network().get_speed_download_text(), "1000.0 Mbps");
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_max(), 1000.0f);
    EXPECT_EQ(h.network().get_speed_latency_text(), "12 ms");
    EXPECT_EQ(h.network().get_speed_jitter_text(), "--");
    EXPECT_EQ(h.network().get_speed_adapter_text(), "未检测到在线网卡");
}

TEST_F(SpeedTest, AFailedDownloadKeepsTheOtherFiguresAndOffersARetry) {
    // UTF-16 with a byte-order mark, CRLF, every mirror failed.
    run_with(fixture_reply("speed_mirrors_failed.txt"));
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_target(), 0.0f);
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_max(), 10.0f);
    EXPECT_EQ(h.network().get_speed_hint_text(), "下载测速失败，可重试");
    EXPECT_EQ(h.network().get_speed_download_text(), "下载测速失败，可稍后重试");
    EXPECT_FALSE(h.network().get_speed_test_done());
    EXPECT_EQ(h.network().get_speed_latency_text(), "8 ms");
    EXPECT_EQ(h.network().get_speed_jitter_text(), "2 ms");
    EXPECT_EQ(h.network().get_speed_dns_text(), "--");
    EXPECT_EQ(h.network().get_speed_adapter_text(), "以太网 (1 Gbps)");
    EXPECT_NE(h.network().get_speed_test_summary().find(
                  "下载测速：失败（已尝试全部镜像源），清华大学 TUNA：采样不足"),
              std::string::npos);
    EXPECT_EQ(h.shell().get_busy_text(), "网速测试完成");
    EXPECT_EQ(last_log(), "INFO 已完成网速测试");
}

TEST_F(SpeedTest, NoOutputOrNoPowerShellIsTheErrorPath) {
    // A first test leaves figures the failed ones must not touch.
    run_with(fixture_reply("speed_ok.txt"));
    const std::string error = os_error_text(oserr::kFileNotFound);
    struct Case {
        const char* name;
        bool installed;
        std::string error;
    } cases[] = {
        {"blank output", true, "测速结果为空"},
        {"no powershell.exe", false, error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installed) {
            run_with(fixture_reply("speed_blank.txt"));
        } else {
            fake.clear_rules();
            fail_next_process_starts_for_testing(oserr::kFileNotFound);
            h.network().fire_start_speed_test();
            h.settle();
        }
        EXPECT_EQ(h.network().get_speed_test_summary(), "网速测试失败：" + c.error);
        EXPECT_EQ(h.shell().get_busy_text(), "网速测试失败");
        EXPECT_EQ(last_log(), "ERROR 网速测试失败：" + c.error);
        EXPECT_FLOAT_EQ(h.network().get_speed_gauge_target(), 0.0f);
        EXPECT_FLOAT_EQ(h.network().get_speed_gauge_max(), 100.0f);
        EXPECT_EQ(h.network().get_speed_hint_text(), "测速失败");
        EXPECT_FALSE(h.network().get_speed_test_done());
        EXPECT_FALSE(h.network().get_speed_test_running());
        EXPECT_EQ(h.network().get_speed_latency_text(), "12 ms");
        EXPECT_EQ(h.network().get_speed_adapter_text(), "以太网 (1 Gbps)；WLAN (866.7 Mbps)");
        EXPECT_EQ(h.state()->running_tasks, 0u);
    }
}

TEST_F(SpeedTest, ASecondTestIsNotRefused) {
    h.network().fire_start_speed_test();
    h.network().fire_start_speed_test();
    EXPECT_EQ(h.pending_workers(), 2u);
    EXPECT_EQ(h.state()->running_tasks, 2u);
    h.settle();
    EXPECT_EQ(fake.calls().size(), 2u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
}

}  // namespace
}  // namespace brenvo
