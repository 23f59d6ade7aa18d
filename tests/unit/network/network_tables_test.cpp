#include "backend/network/network_tables.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "backend/repair/repair_catalogue.h"
#include "core/app_state.h"
#include "platform/udp.h"

namespace brenvo {
namespace {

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
    EXPECT_EQ(*s.network_report, network_report_placeholder());
    EXPECT_EQ(s.network_report->status, "尚未读取");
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
