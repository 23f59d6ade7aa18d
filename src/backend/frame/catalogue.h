#pragma once
// The program's fixed data, in one place: the quick-access tiles, the repair
// actions, the page titles, the DNS preset labels, the software sort options,
// the six diagnosis checks, the ten benchmark resolvers and the network report
// as it reads before the first read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_types.h"

namespace brenvo {

struct AppState;

enum class ToolOpen {
    Program,        // start `program` with `argument` (none when empty)
    SystemConsole,  // open `argument` (a .msc file) from the system folder through the shell
};

struct ToolEntry {
    std::string_view title;
    std::string_view description;
    std::string_view icon;
    int group;
    ToolOpen open;
    std::string_view program;
    std::string_view argument;
};

struct RepairActionEntry {
    std::string_view id;
    std::string_view title;
    std::string_view subtitle;
    std::string_view icon;
    int group;
    std::string_view confirmation;
    std::string_view effect;
    std::string_view what_happens;
    std::string_view permission;
};

constexpr std::size_t kToolCount = 12;
constexpr std::size_t kRepairActionCount = 36;

const std::array<ToolEntry, kToolCount>& tool_catalogue();
const std::array<RepairActionEntry, kRepairActionCount>& repair_catalogue();

// Labels of the DNS presets in preset order (Auto .. Custom); the settings
// file spells the presets by their variant names (dns_preset_name).
constexpr std::array<std::string_view, 7> kDnsPresetLabels = {
    "自动获取",       "Cloudflare 1.1.1.1", "Google 8.8.8.8", "Quad9 9.9.9.9",
    "阿里 223.5.5.5", "腾讯 119.29.29.29",  "自定义"};
static_assert(kDnsPresetLabels.size() == static_cast<std::size_t>(DnsPreset::Custom) + 1,
              "one label per DNS preset");

// Sort columns 0, 1, 2 of the software list.
constexpr std::array<std::string_view, 3> kSoftwareSortOptions = {"最近安装", "软件名称", "软件大小"};

// Title and subtitle of a page ("概览" / "系统状态与关键指标", ...); a value
// outside the enum gives the overview's.
std::string_view page_title(Page p);
std::string_view page_subtitle(Page p);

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
