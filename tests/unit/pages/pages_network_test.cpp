#include <gtest/gtest.h>

#include "backend/network/network_tables.h"
#include "backend/pages/network_pages.h"
#include "backend/pages/page_setters.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#include "unit/pages/pages_checks.h"
#include "window/ports/network.h"

namespace brenvo {
namespace {

using test::BackendHarness;
using test::BackendTest;
using test::Copy;
using test::PageCheck;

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
    EXPECT_EQ(h.network().get_diagnosis_rows().size(), 6u);
    EXPECT_FALSE(h.network().get_diagnosis_can_repair());
    EXPECT_FLOAT_EQ(h.network().get_diagnosis_progress(), 0.0f);
    EXPECT_EQ(h.network().get_diagnosis_status_text(), "尚未执行诊断");
    EXPECT_EQ(h.network().get_diagnosis_rows()[0].repair_id, "adapter_restart");
    EXPECT_EQ(h.network().get_diagnosis_rows()[5].level, 3);
}

TEST_F(BackendTest, DiagnosisProgressWhileRunning) {
    {
        auto s = h.state();
        set_states(s->diagnosis_items, {2, 2, 1, 0, 0, 0});
        s->diagnosis_running = true;
    }
    h.refresh();
    EXPECT_NEAR(h.network().get_diagnosis_progress(), (2 + 0.45) / 6, 1e-6);
    EXPECT_EQ(h.network().get_diagnosis_status_text(), "正在逐项诊断网络...");
    h.state()->diagnosis_items.assign(6, h.state()->diagnosis_items[5]);
    set_states(h.state()->diagnosis_items, {0, 0, 0, 0, 0, 0});
    h.refresh();
    EXPECT_FLOAT_EQ(h.network().get_diagnosis_progress(), 0.04f);
}

TEST_F(BackendTest, DiagnosisRepairAvailability) {
    set_states(h.state()->diagnosis_items, {2, 2, 2, 3, 2, 2});
    h.refresh();
    EXPECT_EQ(h.network().get_diagnosis_abnormal_count(), 1);
    EXPECT_TRUE(h.network().get_diagnosis_can_repair());
    EXPECT_TRUE(h.network().get_diagnosis_rows()[3].can_repair);
    EXPECT_FALSE(h.network().get_diagnosis_rows()[2].can_repair);
    EXPECT_FLOAT_EQ(h.network().get_diagnosis_progress(), 1.0f);
    EXPECT_EQ(h.network().get_diagnosis_status_text(), "已诊断 6 项，发现 1 项异常");
    h.state()->diagnosis_repairing = true;
    h.refresh();
    EXPECT_FALSE(h.network().get_diagnosis_can_repair());
    EXPECT_FALSE(h.network().get_diagnosis_rows()[3].can_repair);
    h.state()->diagnosis_repairing = false;
    h.state()->diagnosis_items[3].repair_action.reset();
    h.refresh();
    EXPECT_FALSE(h.network().get_diagnosis_can_repair());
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
    EXPECT_EQ(h.network().get_dns_test_summary(), "共 10 组常用 DNS，尚未测速");
    EXPECT_FLOAT_EQ(h.network().get_dns_test_progress(), 0.0f);
    EXPECT_EQ(h.network().get_dns_rows()[0].latency_text, "--");
    EXPECT_EQ(h.network().get_dns_rows()[0].status_text, "待测速");
    EXPECT_EQ(h.network().get_dns_rows()[0].hint, "点击批量测速后检测解析速度");
    EXPECT_EQ(h.network().get_dns_test_status(), "等待测速");
    EXPECT_EQ(h.network().get_dns_fastest_latency(), "--");
    EXPECT_EQ(h.network().get_dns_recommendation(), "暂无推荐");
    EXPECT_FALSE(h.network().get_dns_can_apply_fastest());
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
    EXPECT_EQ(h.network().get_dns_test_summary(), "已测试 3 组，2 组可用");
    EXPECT_FLOAT_EQ(h.network().get_dns_test_progress(), 1.0f);
    EXPECT_EQ(h.network().get_dns_rows()[0].latency_text, "23 ms");
    EXPECT_TRUE(h.network().get_dns_rows()[0].can_apply);
    EXPECT_TRUE(h.network().get_dns_rows()[0].fastest);
    EXPECT_FALSE(h.network().get_dns_rows()[2].can_apply);
    EXPECT_EQ(h.network().get_dns_test_status(), "阿里公共 DNS");
    EXPECT_EQ(h.network().get_dns_fastest_latency(), "23 ms");
    EXPECT_EQ(h.network().get_dns_recommendation(), "223.5.5.5 / 223.6.6.6");
    EXPECT_TRUE(h.network().get_dns_can_apply_fastest());
    h.state()->dns_task_running = true;
    h.refresh();
    EXPECT_FALSE(h.network().get_dns_rows()[0].can_apply);
    EXPECT_FALSE(h.network().get_dns_can_apply_fastest());
    h.state()->fastest_dns_row = 42;  // outside the list: as absent
    h.refresh();
    EXPECT_EQ(h.network().get_dns_test_status(), "等待测速");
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
        s->network_report->wifi_info = "SSID home";
        s->diagnosis_summary = "报告";
        s->speed_gauge_value = 87.5f;
        s->speed_gauge_max = 100.0f;
        s->speed_headline = "测速完成";
        s->speed_download_text = "87.5 Mbps";
        s->speed_result_ok = true;
    }
    h.refresh();
    EXPECT_EQ(h.network().get_net_info_status(), "尚未读取");
    EXPECT_EQ(h.network().get_net_info_wifi(), "SSID home");
    EXPECT_EQ(h.network().get_net_info_refreshed_at(), "尚未刷新");
    EXPECT_EQ(h.network().get_diagnosis_stage_text(), "报告");
    EXPECT_EQ(h.network().get_speed_test_summary(), "尚未执行测速");
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_target(), 87.5f);
    EXPECT_FLOAT_EQ(h.network().get_speed_gauge_value(), 0.0f);  // the window animates that one
    EXPECT_EQ(h.network().get_speed_value_text(), "Mbps");
    EXPECT_EQ(h.network().get_speed_hint_text(), "测速完成");
    EXPECT_EQ(h.network().get_speed_download_text(), "87.5 Mbps");
    EXPECT_EQ(h.network().get_speed_latency_text(), "--");
    EXPECT_TRUE(h.network().get_speed_test_done());
}

// ---- Every window name against the field it shows

const std::vector<Copy<NetworkInfoReport>> kReportCopies = {
    {"net_info_status", &NetworkInfoReport::status},
    {"net_info_summary", &NetworkInfoReport::summary},
    {"net_info_adapter_name", &NetworkInfoReport::adapter_name},
    {"net_info_adapter_type", &NetworkInfoReport::adapter_type},
    {"net_info_link_speed", &NetworkInfoReport::link_speed},
    {"net_info_profile", &NetworkInfoReport::profile},
    {"net_info_ipv4", &NetworkInfoReport::ipv4},
    {"net_info_ipv6", &NetworkInfoReport::ipv6},
    {"net_info_internal_ip", &NetworkInfoReport::internal_ip},
    {"net_info_gateway", &NetworkInfoReport::gateway},
    {"net_info_dns_servers", &NetworkInfoReport::dns_servers},
    {"net_info_public_ip", &NetworkInfoReport::public_ip},
    {"net_info_mac_address", &NetworkInfoReport::mac_address},
    {"net_info_wifi", &NetworkInfoReport::wifi_info},
    {"net_info_refreshed_at", &NetworkInfoReport::refreshed_at},
};

const std::vector<Copy<AppState>> kNetworkInfoCopies = {
    {"diagnosis_stage_text", &AppState::diagnosis_summary},
    {"speed_test_summary", &AppState::speed_report},
    {"speed_gauge_target", &AppState::speed_gauge_value},
    {"speed_gauge_max", &AppState::speed_gauge_max},
    {"speed_value_text", &AppState::speed_unit},
    {"speed_hint_text", &AppState::speed_headline},
    {"speed_latency_text", &AppState::speed_latency_text},
    {"speed_jitter_text", &AppState::speed_jitter_text},
    {"speed_dns_text", &AppState::speed_dns_text},
    {"speed_download_text", &AppState::speed_download_text},
    {"speed_adapter_text", &AppState::speed_adapter_text},
    {"speed_test_done", &AppState::speed_result_ok},
};

TEST(NetworkSetters, InfoShowsEachSourceUnderItsWindowName) {
    for (int p = 0; p < test::patterns_for(test::bool_count(kNetworkInfoCopies)); ++p) {
        BackendHarness h;
        auto s = h.state();
        test::give_distinct_values(*s->network_report, kReportCopies, p);
        test::give_distinct_values(*s, kNetworkInfoCopies, p);
        PageCheck check(*h.window);
        push_network_info(*h.window, *s);
        check.properties(test::copied(*s->network_report, kReportCopies));
        check.properties(test::copied(*s, kNetworkInfoCopies));
        check.covers({"push_network_info"});
    }
}

DiagnosisItem diagnosis_item(int k, std::uint32_t state, bool repairable) {
    const std::string n = std::to_string(k);
    DiagnosisItem it;
    it.name = "名称" + n;
    it.description = "说明" + n;
    it.icon = "icon" + n;
    it.status_text = "状态" + n;
    it.detail = "详情" + n;
    it.repair_label = "修复" + n;
    it.id = "id" + n;
    if (repairable) it.repair_action = "action" + n;
    it.group = 10 + k;
    it.state = state;
    return it;
}

ui::rows::DiagnosisEntry diagnosis_row(int k, std::uint32_t state, bool repairable, bool can_repair) {
    const std::string n = std::to_string(k);
    return {.id = "id" + n,
            .name = "名称" + n,
            .description = "说明" + n,
            .repair_label = "修复" + n,
            .repair_id = repairable ? "action" + n : "",
            .detail = "详情" + n,
            .state = static_cast<int>(state),
            .level = 10 + k,
            .can_repair = can_repair,
            .icon = "icon" + n,
            .status_text = "状态" + n};
}

TEST(NetworkSetters, DiagnosisRowsAndFiguresUnderTheirWindowNames) {
    struct Row {
        std::uint32_t state;
        bool repairable, can_repair;
    };
    struct Case {
        bool running = false, repairing = false;
        std::vector<Row> rows;
        float progress;
        const char* status;
        int abnormal;
        bool can_repair;
    } cases[] = {
        // Idle, one abnormal row with a repair: that row and the page may repair.
        {.rows = {{3, true, true}, {3, false, false}, {2, true, false}, {5, true, false}, {2, false, false}},
         .progress = 1.0f,
         .status = "已诊断 5 项，发现 2 项异常",
         .abnormal = 2,
         .can_repair = true},
        // Idle with a repairable abnormal row, but a row not yet checked, still
        // checked or still repaired: that row may repair, the page not.
        {.rows = {{3, true, true}, {0, true, false}, {2, true, false}},
         .progress = 2.0f / 3,
         .status = "已诊断 2 项，发现 1 项异常",
         .abnormal = 1,
         .can_repair = false},
        {.rows = {{3, true, true}, {1, true, false}, {2, true, false}},
         .progress = 2.0f / 3,
         .status = "已诊断 3 项，发现 1 项异常",
         .abnormal = 1,
         .can_repair = false},
        {.rows = {{3, true, true}, {4, true, false}, {2, true, false}},
         .progress = 2.0f / 3,
         .status = "已诊断 3 项，发现 1 项异常",
         .abnormal = 1,
         .can_repair = false},
        // A repair runs: nothing may repair; the ring counts the rows in work at 0.45.
        {.repairing = true,
         .rows = {{4, true, false}, {3, true, false}, {2, true, false}, {1, true, false}, {0, true, false}},
         .progress = static_cast<float>((2 + 0.45 * 2) / 5),
         .status = "正在修复异常项...",
         .abnormal = 1,
         .can_repair = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << &c - cases);
        BackendHarness h;
        auto s = h.state();
        s->diagnosis_running = c.running;
        s->diagnosis_repairing = c.repairing;
        s->diagnosis_items.clear();
        std::vector<ui::rows::DiagnosisEntry> expected;
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const Row& r = c.rows[k];
            s->diagnosis_items.push_back(diagnosis_item(static_cast<int>(k), r.state, r.repairable));
            expected.push_back(diagnosis_row(static_cast<int>(k), r.state, r.repairable, r.can_repair));
        }
        PageCheck check(*h.window);
        push_network_diagnosis(*h.window, *s);
        check.rows("diagnosis_rows", h.network().get_diagnosis_rows(), expected);
        check.properties({{"diagnosis_progress", c.progress},
                          {"diagnosis_status_text", std::string(c.status)},
                          {"diagnosis_abnormal_count", c.abnormal},
                          {"diagnosis_can_repair", c.can_repair}});
        check.covers({"push_network_diagnosis"});
    }
}

DnsBenchmarkRow dns_row(int k, std::optional<std::uint32_t> latency, std::uint32_t state, bool fastest) {
    const std::string n = std::to_string(k);
    DnsBenchmarkRow r;
    r.name = "解析" + n;
    r.primary = "主" + n;
    r.secondary = "备" + n;
    r.status_text = "状态" + n;
    r.detail = "提示" + n;
    r.icon = "icon" + n;
    r.latency_ms = latency;
    r.state = state;
    r.accent = 20 + static_cast<std::uint32_t>(k);
    r.fastest = fastest;
    return r;
}

const std::vector<Copy<SettingsData>> kDnsSettingsCopies = {
    {"dns_custom_primary", &SettingsData::dns_custom_primary},
    {"dns_custom_secondary", &SettingsData::dns_custom_secondary},
};
const std::vector<Copy<AppState>> kDnsStateCopies = {
    {"dns_current_servers", &AppState::dns_current_text},
    {"dns_testing", &AppState::dns_testing},
};

TEST(NetworkSetters, DnsPageShowsEachSourceUnderItsWindowName) {
    // Patterns 0 and 1 run a benchmark or a DNS change; pattern 2 neither.
    for (int p = 0; p < 3; ++p) {
        BackendHarness h;
        auto s = h.state();
        test::give_distinct_values(*s->settings, kDnsSettingsCopies, p);
        test::give_distinct_values(*s, kDnsStateCopies, p);
        s->dns_task_running = test::code_bit(2, p);
        s->settings->dns_preset = static_cast<DnsPreset>(3 + p);
        s->dns_rows = {dns_row(0, 23, kDnsUsable, false), dns_row(1, std::nullopt, kDnsFailed, false),
                       dns_row(2, 7, kDnsUsable, true)};
        s->fastest_dns_row = 2;
        const bool idle = !s->dns_testing && !s->dns_task_running;
        ASSERT_EQ(idle, p == 2);

        PageCheck check(*h.window);
        push_dns_page(*h.window, *s);
        check.properties(test::copied(*s->settings, kDnsSettingsCopies));
        check.properties(test::copied(*s, kDnsStateCopies));
        check.properties({
            {"dns_preset_index", 3 + p},
            {"dns_test_summary",
             std::string(s->dns_testing ? "正在批量测试 DNS..." : "已测试 3 组，2 组可用")},
            {"dns_test_progress", s->dns_testing ? 0.99f : 1.0f},
            {"dns_test_status", std::string("解析2")},
            {"dns_fastest_latency", std::string("7 ms")},
            {"dns_recommendation", std::string("主2 / 备2")},
            {"dns_can_apply_fastest", idle},
        });
        using Row = ui::rows::DnsResolverRow;
        check.rows(
            "dns_rows", h.network().get_dns_rows(),
            std::vector<Row>{
                {"解析0", "主0", "备0", "状态0", "提示0", "icon0", "23 ms", kDnsUsable, 20, idle, false},
                {"解析1", "主1", "备1", "状态1", "提示1", "icon1", "--", kDnsFailed, 21, false, false},
                {"解析2", "主2", "备2", "状态2", "提示2", "icon2", "7 ms", kDnsUsable, 22, idle, true},
            });
        check.covers({"push_dns_page"});
    }
}

}  // namespace
}  // namespace brenvo
