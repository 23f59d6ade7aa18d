#include <gtest/gtest.h>

#include "backend/catalogue.h"
#include "backend/pages/network_pages.h"
#include "backend/pages/page_setters.h"
#include "fakes/backend_fixture.h"

namespace brenvo {
namespace {

using test::BackendTest;

void set_states(std::vector<DiagnosisItem>& rows, std::initializer_list<std::uint32_t> states) {
    std::size_t i = 0;
    for (std::uint32_t st : states) {
        rows[i].state = st;
        rows[i].status_text = std::string(diagnosis_state_word(st));
        ++i;
    }
}

TEST_F(BackendTest, DiagnosisBeforeAnyRun) {
    h.refresh();
    EXPECT_EQ(h.window->get_diagnosis_rows().size(), 6u);
    EXPECT_FALSE(h.window->get_diagnosis_can_repair());
    EXPECT_FLOAT_EQ(h.window->get_diagnosis_progress(), 0.0f);
    EXPECT_EQ(h.window->get_diagnosis_status_text(), "尚未执行诊断");
    EXPECT_EQ(h.window->get_diagnosis_rows()[0].repair_id, "adapter_restart");
    EXPECT_EQ(h.window->get_diagnosis_rows()[5].level, 3);
}

TEST_F(BackendTest, DiagnosisProgressWhileRunning) {
    {
        auto s = h.state();
        set_states(s->diagnosis_items, {2, 2, 1, 0, 0, 0});
        s->diagnosis_running = true;
    }
    h.refresh();
    EXPECT_NEAR(h.window->get_diagnosis_progress(), (2 + 0.45) / 6, 1e-6);
    EXPECT_EQ(h.window->get_diagnosis_status_text(), "正在逐项诊断网络...");
    h.state()->diagnosis_items.assign(6, h.state()->diagnosis_items[5]);
    set_states(h.state()->diagnosis_items, {0, 0, 0, 0, 0, 0});
    h.refresh();
    EXPECT_FLOAT_EQ(h.window->get_diagnosis_progress(), 0.04f);
}

TEST_F(BackendTest, DiagnosisRepairAvailability) {
    set_states(h.state()->diagnosis_items, {2, 2, 2, 3, 2, 2});
    h.refresh();
    EXPECT_EQ(h.window->get_diagnosis_abnormal_count(), 1);
    EXPECT_TRUE(h.window->get_diagnosis_can_repair());
    EXPECT_TRUE(h.window->get_diagnosis_rows()[3].can_repair);
    EXPECT_FALSE(h.window->get_diagnosis_rows()[2].can_repair);
    EXPECT_FLOAT_EQ(h.window->get_diagnosis_progress(), 1.0f);
    EXPECT_EQ(h.window->get_diagnosis_status_text(), "已诊断 6 项，发现 1 项异常");
    h.state()->diagnosis_repairing = true;
    h.refresh();
    EXPECT_FALSE(h.window->get_diagnosis_can_repair());
    EXPECT_FALSE(h.window->get_diagnosis_rows()[3].can_repair);
    h.state()->diagnosis_repairing = false;
    h.state()->diagnosis_items[3].repair_action.reset();
    h.refresh();
    EXPECT_FALSE(h.window->get_diagnosis_can_repair());
}

TEST(DiagnosisTexts, ProgressTextAndReport) {
    std::vector<DiagnosisItem> rows = initial_diagnosis_items();
    EXPECT_EQ(diagnosis_progress_text(rows, false, true), "正在修复异常项...");
    set_states(rows, {2, 5, 2, 0, 0, 0});
    EXPECT_EQ(diagnosis_progress_text(rows, false, false), "已诊断 3 项，1 项已修复，当前无异常");
    set_states(rows, {2, 2, 0, 0, 0, 0});
    EXPECT_EQ(diagnosis_progress_text(rows, false, false), "已诊断 2 项，未发现异常");
    rows.resize(2);
    rows[0].detail = "  检测到在线网卡：eth0\n";
    rows[1].detail = "";
    EXPECT_EQ(diagnosis_report_text(rows), "网络适配器：正常 - 检测到在线网卡：eth0\nIP 地址配置：正常 - ");
    EXPECT_EQ(diagnosis_report_text({}), "");
}

TEST_F(BackendTest, DnsRowsAndSummary) {
    h.refresh();
    EXPECT_EQ(h.window->get_dns_test_summary(), "共 10 组常用 DNS，尚未测速");
    EXPECT_FLOAT_EQ(h.window->get_dns_test_progress(), 0.0f);
    EXPECT_EQ(h.window->get_dns_rows()[0].latency_text, "--");
    EXPECT_EQ(h.window->get_dns_rows()[0].status_text, "待测速");
    EXPECT_EQ(h.window->get_dns_rows()[0].hint, "点击批量测速后检测解析速度");
    EXPECT_EQ(h.window->get_dns_test_status(), "等待测速");
    EXPECT_EQ(h.window->get_dns_fastest_latency(), "--");
    EXPECT_EQ(h.window->get_dns_recommendation(), "暂无推荐");
    EXPECT_FALSE(h.window->get_dns_can_apply_fastest());
    {
        auto s = h.state();
        s->dns_rows[0].state = kDnsUsable;
        s->dns_rows[0].latency_ms = 23;
        s->dns_rows[1].state = kDnsUsable;
        s->dns_rows[2].state = kDnsFailed;
        s->fastest_dns_row = 0;
        s->dns_rows[0].fastest = true;
    }
    h.refresh();
    EXPECT_EQ(h.window->get_dns_test_summary(), "已测试 3 组，2 组可用");
    EXPECT_FLOAT_EQ(h.window->get_dns_test_progress(), 1.0f);
    EXPECT_EQ(h.window->get_dns_rows()[0].latency_text, "23 ms");
    EXPECT_TRUE(h.window->get_dns_rows()[0].can_apply);
    EXPECT_TRUE(h.window->get_dns_rows()[0].fastest);
    EXPECT_FALSE(h.window->get_dns_rows()[2].can_apply);
    EXPECT_EQ(h.window->get_dns_test_status(), "阿里公共 DNS");
    EXPECT_EQ(h.window->get_dns_fastest_latency(), "23 ms");
    EXPECT_EQ(h.window->get_dns_recommendation(), "223.5.5.5 / 223.6.6.6");
    EXPECT_TRUE(h.window->get_dns_can_apply_fastest());
    h.state()->dns_task_running = true;
    h.refresh();
    EXPECT_FALSE(h.window->get_dns_rows()[0].can_apply);
    EXPECT_FALSE(h.window->get_dns_can_apply_fastest());
    h.state()->fastest_dns_row = 42;  // outside the list: as absent
    h.refresh();
    EXPECT_EQ(h.window->get_dns_test_status(), "等待测速");
}

TEST(DnsProgress, WhileTesting) {
    std::vector<DnsBenchmarkRow> rows = init_dns_test_rows();
    EXPECT_FLOAT_EQ(dns_progress(rows, true), 0.03f);
    EXPECT_EQ(dns_summary_text(rows, true), "正在批量测试 DNS...");
    for (auto& r : rows) r.state = kDnsUsable;
    EXPECT_FLOAT_EQ(dns_progress(rows, true), 0.99f);
    EXPECT_FLOAT_EQ(dns_progress({}, true), 0.0f);
    EXPECT_EQ(dns_summary_text({}, false), "共 0 组常用 DNS，尚未测速");
}

TEST_F(BackendTest, NetworkInfoAndSpeedFigures) {
    {
        auto s = h.state();
        s->network_report.wifi_info = "SSID home";
        s->diagnosis_summary = "报告";
        s->speed_gauge_value = 87.5f;
        s->speed_gauge_max = 100.0f;
        s->speed_headline = "测速完成";
        s->speed_download_text = "87.5 Mbps";
        s->speed_result_ok = true;
    }
    h.refresh();
    EXPECT_EQ(h.window->get_net_info_status(), "尚未读取");
    EXPECT_EQ(h.window->get_net_info_wifi(), "SSID home");
    EXPECT_EQ(h.window->get_net_info_refreshed_at(), "尚未刷新");
    EXPECT_EQ(h.window->get_diagnosis_stage_text(), "报告");
    EXPECT_EQ(h.window->get_speed_test_summary(), "尚未执行测速");
    EXPECT_FLOAT_EQ(h.window->get_speed_gauge_target(), 87.5f);
    EXPECT_FLOAT_EQ(h.window->get_speed_gauge_value(), 0.0f);  // the window animates that one
    EXPECT_EQ(h.window->get_speed_value_text(), "Mbps");
    EXPECT_EQ(h.window->get_speed_hint_text(), "测速完成");
    EXPECT_EQ(h.window->get_speed_download_text(), "87.5 Mbps");
    EXPECT_EQ(h.window->get_speed_latency_text(), "--");
    EXPECT_TRUE(h.window->get_speed_test_done());
}

}  // namespace
}  // namespace brenvo
