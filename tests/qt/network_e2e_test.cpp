// The network views in the real program on a throw-away profile: the
// information view filled from what the fake PowerShell prints, a copied
// value reaching the clipboard as it was read with nothing started, and the
// DNS optimiser measuring every resolver against a responder on 127.0.0.1.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <string>

#include "backend/network/dns_benchmark.h"
#include "e2e_support.h"
#include "fakes/udp_responder.h"
#include "qml_support.h"

namespace brenvo::test {
namespace {

QString value_of(EndToEndApp& app, const char* field) {
    QQuickItem* row = app.item(QString::fromLatin1(field));
    QQuickItem* value = row ? find_item(row, "value") : nullptr;
    return value ? value->property("text").toString() : QStringLiteral("(absent)");
}

TEST(NetworkEndToEnd, InformationViewFilledFromTheReport) {
    EndToEndApp app;
    const std::string dns = "192.168.1.1 / Anna\u2019s $(Get-Process) 223.5.5.5";
    FakeReply report;
    report.stdout_bytes =
        "{\"status\":\"互联网可达\",\"summary\":\"有线网络 · 以太网\",\"adapter_name\":\"以太网\","
        "\"adapter_type\":\"有线网络\",\"link_speed\":\"1 Gbps\",\"profile\":\"家庭网络\","
        "\"ipv4\":\"203.0.113.5\",\"ipv6\":\"未获取\",\"internal_ip\":\"192.168.1.23\","
        "\"gateway\":\"192.168.1.1\",\"dns_servers\":\"" +
        dns +
        "\",\"public_ip\":\"203.0.113.5\",\"mac_address\":\"00-15-5D-01-02-03\","
        "\"wifi_info\":\"当前接口不是 Wi-Fi\",\"refreshed_at\":\"2026-03-01 09:15:42\"}";
    app.programs().answer("powershell.exe", "publicIpServices", report);
    WarningCollector warnings;
    ASSERT_TRUE(app.start());
    app.port().fire_switch_page(5);
    app.settle();
    ASSERT_TRUE(app.click("network_tool_card_0"));
    ASSERT_TRUE(app.wait_until([&] { return app.item("network_info_view") != nullptr; }));
    ASSERT_TRUE(app.wait_until([&] {
        return !app.port().get_network_info_loading() && app.port().get_net_info_status() == "互联网可达";
    }));
    app.settle();
    EXPECT_EQ(app.item("status_tag")->property("text").toString(), "互联网可达");
    EXPECT_EQ(app.item("status_tag")->property("tone").toInt(), 1);
    EXPECT_EQ(value_of(app, "field_internal_ip"), "192.168.1.23");
    EXPECT_EQ(value_of(app, "field_adapter_name"), "以太网");
    EXPECT_EQ(value_of(app, "field_mac_address"), "00-15-5D-01-02-03");
    EXPECT_EQ(value_of(app, "field_dns_servers"), QString::fromStdString(dns));
    EXPECT_TRUE(app.item("network_overview_card") != nullptr);

    // The start-up work may still run on a busy machine: its DNS read starts a
    // program and its update check writes the status line when it ends. The
    // copy is judged once both are over, so that what follows is the copy's.
    ASSERT_TRUE(app.wait_until([&] {
        const ui::MainWindow& w = app.port();
        return w.get_dns_current_servers() != "正在加载 DNS 信息..." && !w.get_update_checking() &&
               !w.get_update_status_text().empty();
    }));
    const std::size_t runs = app.programs().calls().size();
    QQuickItem* copy = find_item(app.item("field_dns_servers"), "copy_button");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(app.click(copy));
    app.settle();
    EXPECT_EQ(app.port().get_busy_text(), "DNS 服务器 已复制");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(dns));
    EXPECT_EQ(app.programs().calls().size(), runs);
    // The public IPv6 placeholder has nothing to copy.
    EXPECT_FALSE(find_item(app.item("field_ipv6"), "copy_button")->isEnabled());
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST(NetworkEndToEnd, DnsOptimiserMeasuresTheLocalResponder) {
    // Three queries a resolver; the fourth resolver answers at once, every
    // other one after 20 ms, and the second not at all.
    std::vector<DnsReplyPlan> plans;
    for (int row = 0; row < 10; ++row)
        for (int probe = 0; probe < 3; ++probe)
            plans.push_back(row == 1 ? DnsReplyPlan{.silent = true}
                                     : DnsReplyPlan{.delay_ms = row == 3 ? 0 : 20});
    UdpResponder responder(plans);
    DnsProbeSettings settings;
    settings.timeouts.read = std::chrono::milliseconds(300);
    settings.server_override = responder.endpoint().address;
    settings.port = responder.endpoint().port;
    set_dns_probe_settings_for_testing(&settings);
    struct Reset {
        ~Reset() { set_dns_probe_settings_for_testing(nullptr); }
    } reset;

    EndToEndApp app;
    ASSERT_TRUE(app.start());
    app.port().fire_switch_page(5);
    app.settle();
    ASSERT_TRUE(app.click("network_tool_card_2"));
    ASSERT_TRUE(app.wait_until([&] { return app.item("dns_row_9") != nullptr; }));
    app.settle();
    EXPECT_EQ(app.item("test_all_button")->property("text").toString(), "批量测速");
    ASSERT_TRUE(app.click("test_all_button"));
    app.settle();
    EXPECT_EQ(app.item("test_all_button")->property("text").toString(), "测速中...");
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_dns_testing(); }, 30000));
    app.settle();

    for (int i = 0; i < 10; ++i) {
        QQuickItem* row = app.item(QString("dns_row_%1").arg(i));
        ASSERT_NE(row, nullptr) << i;
        const QString latency = find_item(row, "resolver_latency")->property("text").toString();
        if (i == 1) {
            EXPECT_EQ(latency, "--");
            EXPECT_EQ(find_item(row, "resolver_status")->property("text").toString(), "失败");
            EXPECT_FALSE(find_item(row, "apply_button")->isEnabled());
        } else {
            EXPECT_TRUE(latency.endsWith(" ms")) << i << " " << latency.toStdString();
            EXPECT_TRUE(find_item(row, "apply_button")->isEnabled()) << i;
        }
        EXPECT_EQ(find_item(row, "fastest_badge") != nullptr, i == 3) << i;
    }
    EXPECT_EQ(app.item("recommended_name")->property("text").toString(), "114 DNS");
    EXPECT_EQ(app.item("recommended_addresses")->property("text").toString(),
              "114.114.114.114 / 114.114.115.115");
    EXPECT_TRUE(app.item("recommended_latency")->property("text").toString().endsWith(" ms"));
    EXPECT_TRUE(app.item("apply_fastest_button")->isEnabled());
    EXPECT_EQ(responder.queries().size(), 30u);
}

}  // namespace
}  // namespace brenvo::test
