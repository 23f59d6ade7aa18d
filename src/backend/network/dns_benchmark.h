#pragma once
// The DNS benchmark: each resolver of the table is asked three A-record
// queries by the program's own minimal DNS client over UDP, one after the
// other on fresh sockets; the rows end usable with their average response
// time or failed with the first failure, and the fastest usable row becomes
// the recommendation the switcher can apply.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/bridge.h"
#include "core/network_records.h"
#include "platform/udp.h"

namespace brenvo {

// The transaction id of every query; an answer must carry it back.
constexpr std::uint16_t kDnsQueryId = 0x6272;
// Every resolver is asked for the A record of each, in this order.
constexpr std::array<std::string_view, 3> kDnsTestNames = {"www.baidu.com", "www.qq.com", "www.taobao.com"};

// The query datagram: header (id, flags 0x0100, one question) and the
// question for the A record of `host` in class IN. Absent when a label is
// empty or longer than 63 bytes ("域名格式无效").
std::optional<std::string> encode_dns_query(std::string_view host, std::uint16_t id);

// Why an answer to a query with `id` does not count, in the order checked
// ("响应过短", "响应 ID 不匹配", "DNS 返回错误码 N", "未返回解析记录"); absent
// for a good answer.
std::optional<std::string> dns_answer_error(std::string_view answer, std::uint16_t id);

struct DnsProbeOutcome {
    std::optional<std::uint32_t> latency_ms;  // set on success
    std::string error;                        // the failure text otherwise

    bool operator==(const DnsProbeOutcome&) const = default;
};

// One query for `host` to `server` on a socket of its own, bound to the
// unspecified address of the server's family. The latency is the steady
// time from before the send to the answer, in whole milliseconds. A silent
// server fails with "DNS 查询无响应" once the read time-out has passed.
DnsProbeOutcome dns_probe_once(const UdpEndpoint& server, std::string_view host, const UdpTimeouts& timeouts);

// One resolver as the worker measures it (copied from the table).
struct DnsProbeTarget {
    std::size_t index = 0;
    std::string name;
    std::string primary;
    std::string secondary;
    std::string icon;
    std::uint32_t accent = 0;
};

// The row a resolver's probes give, one outcome per test name in order:
// usable ("正常" or "部分可用") with the average (half away from zero) and its
// own accent, or failed ("失败") with the first failure line
// ("<name>：<error>") and accent 3. The fastest mark is left false.
DnsBenchmarkRow dns_row_outcome(const DnsProbeTarget& target, const std::vector<std::string>& test_names,
                                const std::vector<DnsProbeOutcome>& probes);

// How the worker probes. The handler takes the process-wide value.
struct DnsProbeSettings {
    std::vector<std::string> test_names{kDnsTestNames.begin(), kDnsTestNames.end()};
    UdpTimeouts timeouts;
    std::uint16_t port = 53;
    // Tests and benchmarks aim every probe at their local responder.
    std::optional<IpAddress> server_override;
};
DnsProbeSettings dns_probe_settings();
void set_dns_probe_settings_for_testing(const DnsProbeSettings* settings);  // nullptr: the defaults

// Worker body: the resolvers in order, each probed once per test name at its
// primary address, reporting through the three tasks below.
void dns_probe(const Backend& b, const std::vector<DnsProbeTarget>& targets,
               const DnsProbeSettings& settings);

// UI tasks, run with the window present and the state locked.
void dns_row_started(AppState& s, ui::MainWindow& w, std::size_t index, const std::string& name);
// Copies the outcome into the row (its fastest mark is recomputed).
void dns_row_result(AppState& s, ui::MainWindow& w, std::size_t index, const DnsBenchmarkRow& outcome);
void dns_benchmark_finished(AppState& s, ui::MainWindow& w);

// The usable (state 2) row with the smallest latency, the earlier on a tie;
// every row's fastest mark is set to whether it is that row.
std::optional<std::size_t> find_fastest_dns_row(std::vector<DnsBenchmarkRow>& rows);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_test_all_dns(const Backend& b);

}  // namespace brenvo
