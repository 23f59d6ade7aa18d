#include "backend/pages/network_pages.h"

#include <algorithm>
#include <charconv>

#include "backend/pages/page_setters.h"
#include "base/unicode.h"
#include "core/backend_sync.h"
#include "core/settings_records.h"
#include "core/text_util.h"
#include "window/ports/network.h"

namespace brenvo {

std::string diagnosis_progress_text(const std::vector<DiagnosisItem>& rows, bool diagnosing, bool repairing) {
    if (diagnosing) return "正在逐项诊断网络...";
    if (repairing) return "正在修复异常项...";
    std::uint64_t checked = 0, abnormal = 0, repaired = 0;
    for (const DiagnosisItem& r : rows) {
        if (r.state != kDiagnosisUnchecked) ++checked;
        if (r.state == kDiagnosisAbnormal) ++abnormal;
        if (r.state == kDiagnosisRepaired) ++repaired;
    }
    if (checked == 0) return "尚未执行诊断";
    std::string head = "已诊断 " + decimal(checked) + " 项，";
    if (abnormal > 0) return head + "发现 " + decimal(abnormal) + " 项异常";
    if (repaired > 0) return head + decimal(repaired) + " 项已修复，当前无异常";
    return head + "未发现异常";
}

std::string diagnosis_report_text(const std::vector<DiagnosisItem>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out += '\n';
        out += rows[i].name + "：" + rows[i].status_text + " - " + trim(rows[i].detail);
    }
    return out;
}

float diagnosis_progress(const std::vector<DiagnosisItem>& rows, bool diagnosing, bool repairing) {
    if (rows.empty()) return 0.0f;
    double n = static_cast<double>(rows.size());
    double p = 0, d = 0;
    for (const DiagnosisItem& r : rows) {
        if (r.state == kDiagnosisChecking || r.state == kDiagnosisRepairing)
            ++p;
        else if (r.state != kDiagnosisUnchecked)
            ++d;
    }
    if (!diagnosing && !repairing) return static_cast<float>(std::clamp(d / n, 0.0, 1.0));
    return static_cast<float>(std::clamp((d + 0.45 * p) / n, 0.04, 0.98));
}

float dns_progress(const std::vector<DnsBenchmarkRow>& rows, bool testing) {
    if (rows.empty()) return 0.0f;
    double k = 0;
    for (const DnsBenchmarkRow& r : rows)
        if (r.state >= kDnsUsable) ++k;
    if (testing) return static_cast<float>(std::clamp(k / static_cast<double>(rows.size()), 0.03, 0.99));
    return k > 0 ? 1.0f : 0.0f;
}

std::string dns_summary_text(const std::vector<DnsBenchmarkRow>& rows, bool testing) {
    if (testing) return "正在批量测试 DNS...";
    std::uint64_t tested = 0, usable = 0;
    for (const DnsBenchmarkRow& r : rows) {
        if (r.state != kDnsUntested) ++tested;
        if (r.state == kDnsUsable) ++usable;
    }
    if (tested > 0) return "已测试 " + decimal(tested) + " 组，" + decimal(usable) + " 组可用";
    return "共 " + decimal(rows.size()) + " 组常用 DNS，尚未测速";
}

int network_view_index(NetworkView view) {
    switch (view) {
        case NetworkView::Home:
            return 0;
        case NetworkView::Information:
            return 1;
        case NetworkView::Diagnosis:
            return 2;
        case NetworkView::Dns:
            return 3;
        case NetworkView::SpeedTest:
            return 4;
    }
    return 0;
}

std::string dns_latency_text(const DnsBenchmarkRow& row) {
    return row.latency_ms ? decimal(*row.latency_ms) + " ms" : std::string("--");
}

void push_network_info(ui::MainWindow& window, const AppState& s) {
    ui::NetworkPort& w = ui::network_port(window);
    const NetworkInfoReport& r = *s.network_report;
    w.set_net_info_status(r.status);
    w.set_net_info_summary(shown_text(r.summary));
    w.set_net_info_adapter_name(shown_text(r.adapter_name));
    w.set_net_info_adapter_type(r.adapter_type);
    w.set_net_info_link_speed(r.link_speed);
    w.set_net_info_profile(shown_text(r.profile));
    w.set_net_info_ipv4(r.ipv4);
    w.set_net_info_ipv6(r.ipv6);
    w.set_net_info_internal_ip(r.internal_ip);
    w.set_net_info_gateway(r.gateway);
    w.set_net_info_dns_servers(r.dns_servers);
    w.set_net_info_public_ip(r.public_ip);
    w.set_net_info_mac_address(r.mac_address);
    w.set_net_info_wifi(shown_text(r.wifi_info));
    w.set_net_info_refreshed_at(r.refreshed_at);
    w.set_diagnosis_stage_text(s.diagnosis_summary);
    w.set_speed_test_summary(s.speed_report);
    w.set_speed_gauge_target(s.speed_gauge_value);
    w.set_speed_gauge_max(s.speed_gauge_max);
    w.set_speed_value_text(s.speed_unit);
    w.set_speed_hint_text(s.speed_headline);
    w.set_speed_latency_text(s.speed_latency_text);
    w.set_speed_jitter_text(s.speed_jitter_text);
    w.set_speed_dns_text(s.speed_dns_text);
    w.set_speed_download_text(s.speed_download_text);
    w.set_speed_adapter_text(s.speed_adapter_text);
    w.set_speed_test_done(s.speed_result_ok);
}

void push_network_diagnosis(ui::MainWindow& window, const AppState& s) {
    ui::NetworkPort& w = ui::network_port(window);
    const bool busy = s.diagnosis_running || s.diagnosis_repairing;
    std::vector<ui::rows::DiagnosisEntry> rows;
    rows.reserve(s.diagnosis_items.size());
    std::uint64_t abnormal = 0;
    bool repairable = false, unfinished = false;
    for (const DiagnosisItem& it : s.diagnosis_items) {
        ui::rows::DiagnosisEntry row;
        row.id = it.id;
        row.name = it.name;
        row.description = it.description;
        row.repair_label = it.repair_label;
        row.repair_id = it.repair_action.value_or("");
        row.detail = it.detail;
        row.state = static_cast<int>(it.state);
        row.level = it.group;
        row.can_repair = it.state == kDiagnosisAbnormal && it.repair_action.has_value() && !busy;
        row.icon = it.icon;
        row.status_text = it.status_text;
        rows.push_back(std::move(row));
        if (it.state == kDiagnosisAbnormal) {
            ++abnormal;
            if (it.repair_action) repairable = true;
        }
        if (it.state == kDiagnosisUnchecked || it.state == kDiagnosisChecking ||
            it.state == kDiagnosisRepairing)
            unfinished = true;
    }
    w.set_diagnosis_rows(std::move(rows));
    w.set_diagnosis_progress(
        diagnosis_progress(s.diagnosis_items, s.diagnosis_running, s.diagnosis_repairing));
    w.set_diagnosis_status_text(
        diagnosis_progress_text(s.diagnosis_items, s.diagnosis_running, s.diagnosis_repairing));
    w.set_diagnosis_abnormal_count(static_cast<int>(abnormal));
    w.set_diagnosis_can_repair(!busy && repairable && !unfinished);
}

void push_dns_page(ui::MainWindow& window, const AppState& s) {
    ui::NetworkPort& w = ui::network_port(window);
    {
        BackendSyncGuard sync(window);
        w.set_dns_preset_index(static_cast<int>(s.settings->dns_preset));
        w.set_dns_custom_primary(s.settings->dns_custom_primary);
        w.set_dns_custom_secondary(s.settings->dns_custom_secondary);
    }
    w.set_dns_current_servers(s.dns_current_text);
    const bool busy = s.dns_testing || s.dns_task_running;
    std::vector<ui::rows::DnsResolverRow> rows;
    rows.reserve(s.dns_rows.size());
    for (const DnsBenchmarkRow& r : s.dns_rows) {
        ui::rows::DnsResolverRow row;
        row.name = r.name;
        row.primary = r.primary;
        row.secondary = r.secondary;
        row.status_text = r.status_text;
        row.hint = r.detail;
        row.icon = r.icon;
        row.latency_text = dns_latency_text(r);
        row.state = static_cast<int>(r.state);
        row.accent = static_cast<int>(r.accent);
        row.can_apply = r.state == kDnsUsable && !busy;
        row.fastest = r.fastest;
        rows.push_back(std::move(row));
    }
    w.set_dns_rows(std::move(rows));
    w.set_dns_testing(s.dns_testing);
    w.set_dns_test_summary(dns_summary_text(s.dns_rows, s.dns_testing));
    w.set_dns_test_progress(dns_progress(s.dns_rows, s.dns_testing));
    if (s.fastest_dns_row && *s.fastest_dns_row < s.dns_rows.size()) {
        const DnsBenchmarkRow& f = s.dns_rows[*s.fastest_dns_row];
        w.set_dns_test_status(f.name);
        w.set_dns_fastest_latency(dns_latency_text(f));
        w.set_dns_recommendation(f.primary + " / " + f.secondary);
        w.set_dns_can_apply_fastest(!busy);
    } else {
        w.set_dns_test_status("等待测速");
        w.set_dns_fastest_latency("--");
        w.set_dns_recommendation("暂无推荐");
        w.set_dns_can_apply_fastest(false);
    }
}

void push_network_flags(ui::MainWindow& window, const AppState& s) {
    ui::NetworkPort& w = ui::network_port(window);
    w.set_network_view_index(network_view_index(s.network_view));
    w.set_network_info_loading(s.network_info_running);
    w.set_network_info_tone(static_cast<int>(s.network_status_level));
    w.set_network_diagnosing(s.diagnosis_running);
    w.set_network_repairing(s.diagnosis_repairing);
    w.set_dns_applying(s.dns_task_running);
    w.set_speed_test_running(s.speed_test_running);
}

}  // namespace brenvo
