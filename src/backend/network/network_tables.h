#pragma once
// The network pages' fixed data: the six diagnosis checks, the ten benchmark
// resolvers and the network report as it reads before the first read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_types.h"
#include "core/network_records.h"

namespace brenvo {

struct AppState;

// The six diagnosis checks in table order, each as a new row: state 0,
// status word "待检测", detail "点击开始诊断后会逐项检查。".
std::vector<DiagnosisItem> initial_diagnosis_items();
// State word of a diagnosis state ("待检测" .. "已修复"); empty for an unknown state.
std::string_view diagnosis_state_word(std::uint32_t state);

struct DnsResolver {
    std::string_view name;
    std::string_view primary;
    std::string_view secondary;
    std::string_view icon;
    std::uint32_t accent;
};
// The ten resolvers of the DNS benchmark, in table order.
const std::vector<DnsResolver>& dns_resolver_table();
// One untested benchmark row per resolver, in table order.
std::vector<DnsBenchmarkRow> init_dns_test_rows();

// One field of the network report: its JSON key (the field's name), where
// the report keeps it, and what it reads without a value of its own.
struct NetworkReportField {
    std::string_view key;
    std::string NetworkInfoReport::*member;
    std::string_view empty;   // after a read that gave none; "" for the time of the reading
    std::string_view unread;  // before the first read
    std::string_view failed;  // after a failed read
    bool failed_with_error;   // the failure text is followed by the read's error
};
// Every field of the report, in report order; each place that fills a whole
// report goes through this one table.
std::span<const NetworkReportField> network_report_fields();

// The network report as it reads before the first network read.
NetworkInfoReport network_report_placeholder();

// Puts the rows the network pages show before any run into the state: the
// placeholder report, the six unchecked diagnosis checks and the ten
// untested resolvers.
void fill_fixed_rows(AppState& s);

}  // namespace brenvo
