#include "backend/frame/catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "core/app_state.h"
#include "platform/udp.h"

namespace brenvo {
namespace {

TEST(Catalogue, RepairActionsAreCompleteAndDistinct) {
    std::set<std::string_view> ids;
    for (const auto& a : repair_catalogue()) {
        EXPECT_TRUE(ids.insert(a.id).second) << a.id;
        EXPECT_GE(a.group, 0);
        EXPECT_LE(a.group, 2);
        for (auto t : {a.title, a.subtitle, a.icon, a.confirmation, a.effect, a.what_happens, a.permission})
            EXPECT_FALSE(t.empty()) << a.id;
    }
    EXPECT_EQ(repair_catalogue()[0].id, "dns_flush");
    EXPECT_EQ(repair_catalogue()[0].title, "清理 DNS 缓存");
    EXPECT_EQ(repair_catalogue()[35].id, "autoplay_repair");
    EXPECT_EQ(repair_catalogue()[35].subtitle, "恢复插入设备自动播放和硬件检测能力");
}

TEST(Catalogue, ToolTilesOpenTheirTargets) {
    const auto& t = tool_catalogue();
    EXPECT_EQ(t[0].title, "字体文件夹");
    EXPECT_EQ(t[1].title, "Hosts 目录");
    EXPECT_EQ(t[2].title, "控制面板");
    EXPECT_EQ(t[5].title, "任务管理器");
    EXPECT_EQ(t[11].title, "环境变量");
    EXPECT_EQ(t[2].program, "control.exe");
    EXPECT_TRUE(t[2].argument.empty());
    EXPECT_EQ(t[1].argument, "C:\\Windows\\System32\\drivers\\etc");
    EXPECT_EQ(t[4].open, ToolOpen::SystemConsole);
    EXPECT_EQ(t[9].argument, "devmgmt.msc");
    EXPECT_EQ(t[11].argument, "sysdm.cpl,EditEnvironmentVariables");
    for (const auto& e : t) {
        EXPECT_GE(e.group, 0);
        EXPECT_LE(e.group, 3);
    }
}

TEST(Catalogue, OneTitleAndSubtitlePerPageAndTheOverviewsOutsideTheEnum) {
    std::set<std::string_view> titles;
    for (int p = 0; p <= static_cast<int>(Page::Settings); ++p) {
        EXPECT_TRUE(titles.insert(page_title(static_cast<Page>(p))).second) << p;
        EXPECT_FALSE(page_subtitle(static_cast<Page>(p)).empty()) << p;
    }
    EXPECT_EQ(page_title(Page::Dns), "DNS 优选");
    EXPECT_EQ(page_subtitle(Page::Settings), "启动项与使用偏好");
    EXPECT_EQ(page_title(static_cast<Page>(10)), "概览");
    EXPECT_EQ(page_subtitle(static_cast<Page>(200)), "系统状态与关键指标");
}

TEST(Catalogue, DiagnosisChecksRepairWithActionsOfTheRepairCatalogue) {
    std::set<std::string_view> actions;
    for (const auto& a : repair_catalogue()) actions.insert(a.id);
    const std::vector<DiagnosisItem> items = initial_diagnosis_items();
    const char* ids[] = {"adapter", "ip_config", "gateway", "dns", "internet", "proxy"};
    const int groups[] = {2, 2, 1, 0, 1, 3};
    ASSERT_EQ(items.size(), std::size(ids));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, ids[i]);
        EXPECT_EQ(items[i].group, groups[i]) << ids[i];
        EXPECT_EQ(items[i].state, kDiagnosisUnchecked);
        EXPECT_EQ(items[i].status_text, diagnosis_state_word(kDiagnosisUnchecked));
        ASSERT_TRUE(items[i].repair_action) << ids[i];
        EXPECT_TRUE(actions.count(*items[i].repair_action)) << *items[i].repair_action;
    }
    EXPECT_EQ(diagnosis_state_word(kDiagnosisRepaired), "已修复");
    EXPECT_EQ(diagnosis_state_word(6), "");
}

TEST(Catalogue, ResolversHaveDistinctNamesAndIpv4Addresses) {
    std::set<std::string_view> names;
    for (const DnsResolver& r : dns_resolver_table()) {
        EXPECT_TRUE(names.insert(r.name).second) << r.name;
        for (std::string_view address : {r.primary, r.secondary}) {
            const std::optional<IpAddress> parsed = parse_ip_address(address);
            EXPECT_TRUE(parsed && parsed->family == IpAddress::Family::V4) << r.name << " " << address;
        }
        EXPECT_LE(r.accent, 4u) << r.name;
    }
    EXPECT_EQ(names.size(), 10u);
}

TEST(Catalogue, FixedRowsAsEveryWindowStartsWithThem) {
    AppState s;
    fill_fixed_rows(s);
    EXPECT_EQ(s.network_report, network_report_placeholder());
    EXPECT_EQ(s.network_report.status, "尚未读取");
    EXPECT_EQ(s.diagnosis_items, initial_diagnosis_items());
    ASSERT_EQ(s.dns_rows.size(), dns_resolver_table().size());
    const DnsBenchmarkRow& last = s.dns_rows.back();
    EXPECT_EQ(last.name, "OpenDNS");
    EXPECT_EQ(last.primary, "208.67.222.222");
    EXPECT_EQ(last.status_text, "待测速");
    EXPECT_EQ(last.detail, "点击批量测速后检测解析速度");
    EXPECT_FALSE(last.latency_ms);
    EXPECT_EQ(last.accent, 4u);
}

}  // namespace
}  // namespace brenvo
