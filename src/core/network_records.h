#pragma once
// The network tools' records: the network report, the diagnosis checks and
// the DNS benchmark rows.
#include <cstdint>
#include <optional>
#include <string>

namespace brenvo {

struct NetworkInfoReport {
    std::string status;
    std::string summary;
    std::string adapter_name;
    std::string adapter_type;
    std::string link_speed;
    std::string profile;
    std::string ipv4;
    std::string ipv6;
    std::string internal_ip;
    std::string gateway;
    std::string dns_servers;
    std::string public_ip;
    std::string mac_address;
    std::string wifi_info;
    std::string refreshed_at;

    bool operator==(const NetworkInfoReport&) const = default;
};

enum DiagnosisState : std::uint32_t {
    kDiagnosisUnchecked = 0,
    kDiagnosisChecking = 1,
    kDiagnosisNormal = 2,
    kDiagnosisAbnormal = 3,
    kDiagnosisRepairing = 4,
    kDiagnosisRepaired = 5,
};

struct DiagnosisItem {
    std::string name;
    std::string description;
    std::string icon;
    std::string status_text;  // the state word
    std::string detail;
    std::string repair_label;
    std::string id;
    std::optional<std::string> repair_action;
    int group = 0;
    std::uint32_t state = kDiagnosisUnchecked;

    bool operator==(const DiagnosisItem&) const = default;
};

enum DnsRowState : std::uint32_t {
    kDnsUntested = 0,
    kDnsTesting = 1,
    kDnsUsable = 2,
    kDnsFailed = 3,
    kDnsApplied = 5,
};

struct DnsBenchmarkRow {
    std::string name;
    std::string primary;
    std::string secondary;
    std::string status_text;
    std::string detail;
    std::string icon;
    std::optional<std::uint32_t> latency_ms;
    std::uint32_t state = kDnsUntested;
    std::uint32_t accent = 0;
    bool fastest = false;

    bool operator==(const DnsBenchmarkRow&) const = default;
};

}  // namespace brenvo
