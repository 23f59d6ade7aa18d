#include "backend/network/network_tables.h"

#include <array>

#include "core/app_state.h"

namespace brenvo {

std::vector<DiagnosisItem> initial_diagnosis_items() {
    struct Row {
        const char *id, *name, *description, *icon, *repair_label, *repair_action;
        int group;
    };
    static constexpr Row kRows[] = {
        {"adapter", "网络适配器", "检测当前是否存在已连接的有线或无线网卡", "nodes", "重启网卡",
         "adapter_restart", 2},
        {"ip_config", "IP 地址配置", "检测在线网卡是否已获取 IPv4 地址和基础配置", "globe", "续租 IP",
         "ip_renew", 2},
        {"gateway", "默认网关", "检测默认网关配置，并确认本机可访问网关", "server", "刷新配置", "ip_renew",
         1},
        {"dns", "DNS 解析", "检测域名解析是否可用，排查 DNS 缓存或解析异常", "server", "清理 DNS",
         "dns_flush", 0},
        {"internet", "外网连通性", "检测到公共 DNS 节点的基础连通性和延迟", "globe", "重置网络栈",
         "winsock_reset", 1},
        {"proxy", "系统代理", "检测系统代理和 WinHTTP 代理残留，避免联网走错代理", "shield", "重置代理",
         "proxy_reset", 3},
    };
    std::vector<DiagnosisItem> items;
    for (const Row& r : kRows) {
        DiagnosisItem it;
        it.id = r.id;
        it.name = r.name;
        it.description = r.description;
        it.icon = r.icon;
        it.repair_label = r.repair_label;
        it.repair_action = std::string(r.repair_action);
        it.group = r.group;
        it.state = kDiagnosisUnchecked;
        it.status_text = "待检测";
        it.detail = "点击开始诊断后会逐项检查。";
        items.push_back(std::move(it));
    }
    return items;
}

std::string_view diagnosis_state_word(std::uint32_t state) {
    static constexpr std::array<std::string_view, 6> kWords = {"待检测", "检测中", "正常",
                                                               "异常",   "修复中", "已修复"};
    return state < kWords.size() ? kWords[state] : std::string_view{};
}

const std::vector<DnsResolver>& dns_resolver_table() {
    static const std::vector<DnsResolver> kTable = {
        {"阿里公共 DNS", "223.5.5.5", "223.6.6.6", "server", 0},
        {"腾讯 DNSPod", "119.29.29.29", "182.254.116.116", "server", 1},
        {"百度公共 DNS", "180.76.76.76", "180.76.76.76", "globe", 2},
        {"114 DNS", "114.114.114.114", "114.114.115.115", "server", 1},
        {"CNNIC SDNS", "1.2.4.8", "210.2.4.8", "nodes", 0},
        {"OneDNS", "117.50.11.11", "117.50.22.22", "shield", 2},
        {"Cloudflare", "1.1.1.1", "1.0.0.1", "globe", 0},
        {"Google DNS", "8.8.8.8", "8.8.4.4", "globe", 3},
        {"Quad9", "9.9.9.9", "149.112.112.112", "shield", 1},
        {"OpenDNS", "208.67.222.222", "208.67.220.220", "nodes", 4},
    };
    return kTable;
}

std::vector<DnsBenchmarkRow> init_dns_test_rows() {
    std::vector<DnsBenchmarkRow> rows;
    for (const DnsResolver& r : dns_resolver_table()) {
        DnsBenchmarkRow row;
        row.name = r.name;
        row.primary = r.primary;
        row.secondary = r.secondary;
        row.status_text = "待测速";
        row.detail = "点击批量测速后检测解析速度";
        row.icon = r.icon;
        row.state = kDnsUntested;
        row.accent = r.accent;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::span<const NetworkReportField> network_report_fields() {
    using R = NetworkInfoReport;
    // clang-format off
    static constexpr NetworkReportField kFields[] = {
        // key, member, after a read that gave none, before the first read, after a failed read
        {"status", &R::status, "网络状态未知", "尚未读取", "读取失败", false},
        {"summary", &R::summary, "已读取当前网络信息", "打开网络信息后会自动读取当前网卡、内网 IP、DNS 与公网地址。", "无法读取当前网络信息：", true},
        {"adapter_name", &R::adapter_name, "未知接口", "尚未读取", "读取失败", false},
        {"adapter_type", &R::adapter_type, "未知类型", "未知类型", "未知类型", false},
        {"link_speed", &R::link_speed, "未检测到", "未检测到", "未检测到", false},
        {"profile", &R::profile, "未识别网络配置文件", "未识别网络配置文件", "未识别网络配置文件", false},
        {"ipv4", &R::ipv4, "未分配", "未获取", "未获取", false},
        {"ipv6", &R::ipv6, "未分配", "未获取", "未获取", false},
        {"internal_ip", &R::internal_ip, "未分配", "未分配", "未分配", false},
        {"gateway", &R::gateway, "未配置", "未配置", "未配置", false},
        {"dns_servers", &R::dns_servers, "自动获取或未检测到", "自动获取或未检测到", "自动获取或未检测到", false},
        {"public_ip", &R::public_ip, "未获取", "未获取", "未获取", false},
        {"mac_address", &R::mac_address, "未检测到", "未检测到", "未检测到", false},
        {"wifi_info", &R::wifi_info, "当前接口不是 Wi-Fi", "当前接口不是 Wi-Fi", "当前接口不是 Wi-Fi", false},
        {"refreshed_at", &R::refreshed_at, "", "尚未刷新", "读取失败", false},
    };
    // clang-format on
    // A field added to the report without its row here would be read,
    // placeheld and failed by nothing.
    static_assert(sizeof(R) == std::size(kFields) * sizeof(std::string), "every report field has its row");
    return kFields;
}

NetworkInfoReport network_report_placeholder() {
    NetworkInfoReport r;
    for (const NetworkReportField& f : network_report_fields()) r.*f.member = std::string(f.unread);
    return r;
}

void fill_fixed_rows(AppState& s) {
    *s.network_report = network_report_placeholder();
    s.diagnosis_items = initial_diagnosis_items();
    s.dns_rows = init_dns_test_rows();
}

}  // namespace brenvo
