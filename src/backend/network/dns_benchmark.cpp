#include "backend/network/dns_benchmark.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>

#include "backend/frame/navigation.h"
#include "backend/network/network_tables.h"
#include "backend/pages/page_setters.h"
#include "core/log.h"
#include "core/text_util.h"
#include "platform/system_info.h"
#include "window/ports/network.h"

namespace brenvo {
namespace {

constexpr std::size_t kAnswerBuffer = 512;
constexpr std::uint32_t kFailedAccent = 3;
constexpr std::string_view kNoAnswer = "DNS 查询无响应";
constexpr std::string_view kInvalidName = "域名格式无效";

std::mutex g_settings_mutex;
std::optional<DnsProbeSettings> g_settings_override;

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
}

std::uint16_t get16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) << 8 |
                                      static_cast<unsigned char>(s[at + 1]));
}

DnsProbeOutcome failure(std::string text) {
    return DnsProbeOutcome{std::nullopt, std::move(text)};
}

std::uint32_t clamp_ms(std::chrono::nanoseconds d) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    if (ms < 0) return 0;
    constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
    return ms > static_cast<long long>(kMax) ? kMax : static_cast<std::uint32_t>(ms);
}

std::vector<DnsProbeTarget> table_targets() {
    std::vector<DnsProbeTarget> targets;
    const auto& table = dns_resolver_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DnsResolver& r = table[i];
        targets.push_back({i, std::string(r.name), std::string(r.primary), std::string(r.secondary),
                           std::string(r.icon), r.accent});
    }
    return targets;
}

}  // namespace

std::optional<std::string> encode_dns_query(std::string_view host, std::uint16_t id) {
    std::string q;
    q.reserve(18 + host.size());
    put16(q, id);
    put16(q, 0x0100);  // standard query, recursion desired
    put16(q, 1);       // one question
    put16(q, 0);
    put16(q, 0);
    put16(q, 0);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = host.find('.', start);
        std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (label.empty() || label.size() > 63) return std::nullopt;
        q.push_back(static_cast<char>(label.size()));
        q.append(label);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    q.push_back('\0');
    put16(q, 1);  // A
    put16(q, 1);  // IN
    return q;
}

std::optional<std::string> dns_answer_error(std::string_view answer, std::uint16_t id) {
    if (answer.size() < 12) return "响应过短";
    if (get16(answer, 0) != id) return "响应 ID 不匹配";
    unsigned rcode = static_cast<unsigned char>(answer[3]) & 0x0F;
    if (rcode != 0) return "DNS 返回错误码 " + decimal(rcode);
    if (get16(answer, 6) == 0) return "未返回解析记录";
    return std::nullopt;
}

DnsProbeOutcome dns_probe_once(const UdpEndpoint& server, std::string_view host,
                               const UdpTimeouts& timeouts) {
    std::optional<std::string> query = encode_dns_query(host, kDnsQueryId);
    if (!query) return failure(std::string(kInvalidName));
    UdpEndpoint local{IpAddress::unspecified(server.address.family), 0};
    UdpOpenResult opened = udp_service().open(local, timeouts);
    if (!opened.socket) return failure(opened.error ? opened.error->text : std::string());
    // The workers' clock, which tests can drive: a wall clock on a loaded
    // machine measures the load as much as the reply.
    WorkerClock& clock = worker_clock();
    const std::chrono::nanoseconds start = clock.now();
    if (auto e = opened.socket->send_to(server, *query)) return failure(e->text);
    char buffer[kAnswerBuffer];
    UdpReceived got = opened.socket->receive_from(server, buffer);
    if (got.error) {
        if (got.error->kind == UdpError::Kind::TimedOut) return failure(std::string(kNoAnswer));
        return failure(got.error->text);
    }
    const std::chrono::nanoseconds elapsed = clock.now() - start;
    if (auto bad = dns_answer_error(std::string_view(buffer, got.bytes), kDnsQueryId)) return failure(*bad);
    return DnsProbeOutcome{clamp_ms(elapsed), {}};
}

DnsBenchmarkRow dns_row_outcome(const DnsProbeTarget& target, const std::vector<std::string>& test_names,
                                const std::vector<DnsProbeOutcome>& probes) {
    DnsBenchmarkRow out;
    out.name = target.name;
    out.primary = target.primary;
    out.secondary = target.secondary;
    out.icon = target.icon;
    std::uint64_t sum = 0, successes = 0;
    std::optional<std::string> first_failure;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        if (probes[i].latency_ms) {
            sum += *probes[i].latency_ms;
            ++successes;
        } else if (!first_failure) {
            std::string name = i < test_names.size() ? test_names[i] : std::string();
            first_failure = name + "：" + probes[i].error;
        }
    }
    if (successes == 0) {
        out.state = kDnsFailed;
        out.status_text = "失败";
        out.detail = first_failure.value_or(std::string(kNoAnswer));
        out.accent = kFailedAccent;
        return out;
    }
    // std::llround rounds halves away from zero.
    auto average =
        static_cast<std::uint32_t>(std::llround(static_cast<double>(sum) / static_cast<double>(successes)));
    out.state = kDnsUsable;
    out.latency_ms = average;
    out.status_text = successes == probes.size() ? "正常" : "部分可用";
    out.detail =
        "成功 " + decimal(successes) + "/" + decimal(probes.size()) + "，平均 " + decimal(average) + " ms";
    out.accent = target.accent;
    return out;
}

DnsProbeSettings dns_probe_settings() {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    return g_settings_override.value_or(DnsProbeSettings{});
}

void set_dns_probe_settings_for_testing(const DnsProbeSettings* settings) {
    std::lock_guard<std::mutex> lock(g_settings_mutex);
    if (settings)
        g_settings_override = *settings;
    else
        g_settings_override.reset();
}

void dns_probe(const Backend& b, const std::vector<DnsProbeTarget>& targets,
               const DnsProbeSettings& settings) {
    for (const DnsProbeTarget& t : targets) {
        std::size_t index = t.index;
        std::string name = t.name;
        b.post_locked([index, name](AppState& s, ui::MainWindow& w) { dns_row_started(s, w, index, name); });

        std::optional<UdpEndpoint> server;
        if (settings.server_override) {
            server = UdpEndpoint{*settings.server_override, settings.port};
        } else if (auto ip = parse_ip_address(t.primary)) {
            server = UdpEndpoint{*ip, settings.port};
        }
        std::vector<DnsProbeOutcome> probes;
        for (const std::string& host : settings.test_names) {
            if (!server)
                probes.push_back(encode_dns_query(host, kDnsQueryId) ? failure("no addresses to send data to")
                                                                     : failure(std::string(kInvalidName)));
            else
                probes.push_back(dns_probe_once(*server, host, settings.timeouts));
        }
        DnsBenchmarkRow outcome = dns_row_outcome(t, settings.test_names, probes);
        b.post_locked(
            [index, outcome](AppState& s, ui::MainWindow& w) { dns_row_result(s, w, index, outcome); });
    }
    b.post_locked([](AppState& s, ui::MainWindow& w) { dns_benchmark_finished(s, w); });
}

void dns_row_started(AppState& s, ui::MainWindow& w, std::size_t index, const std::string& name) {
    if (index < s.dns_rows.size()) {
        DnsBenchmarkRow& row = s.dns_rows[index];
        row.state = kDnsTesting;
        row.status_text = "测速中";
        row.latency_ms.reset();
        row.detail = "正在测试解析速度...";
    }
    s.status_text = "正在测试 DNS：" + name;
    push_shell_state(w, s);
    push_dns_page(w, s);
}

void dns_row_result(AppState& s, ui::MainWindow& w, std::size_t index, const DnsBenchmarkRow& outcome) {
    if (index < s.dns_rows.size()) {
        s.dns_rows[index] = outcome;
        s.dns_rows[index].state = outcome.latency_ms ? kDnsUsable : kDnsFailed;
    }
    s.fastest_dns_row = find_fastest_dns_row(s.dns_rows);
    push_shell_state(w, s);
    push_dns_page(w, s);
}

void dns_benchmark_finished(AppState& s, ui::MainWindow& w) {
    s.dns_testing = false;
    finish_counted_run(s);
    s.fastest_dns_row = find_fastest_dns_row(s.dns_rows);
    const DnsBenchmarkRow* best = s.fastest_dns_row && *s.fastest_dns_row < s.dns_rows.size()
                                      ? &s.dns_rows[*s.fastest_dns_row]
                                      : nullptr;
    if (best && best->latency_ms)
        s.status_text = "DNS 测速完成，推荐 " + best->name + "（" + decimal(*best->latency_ms) + " ms）";
    else
        s.status_text = "DNS 测速完成，未找到可用 DNS";
    push_log_entry(s.log, log_entry_info(s.status_text));
    refresh_all_pages(w, s);
}

std::optional<std::size_t> find_fastest_dns_row(std::vector<DnsBenchmarkRow>& rows) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DnsBenchmarkRow& r = rows[i];
        if (r.state != kDnsUsable || !r.latency_ms) continue;
        if (!best || *r.latency_ms < *rows[*best].latency_ms) best = i;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].fastest = best == i;
    return best;
}

void on_test_all_dns(const Backend& b) {
    std::vector<DnsProbeTarget> targets = table_targets();
    {
        auto s = b.state.lock();
        if (s->dns_testing || s->dns_task_running) return;
        start_counted_run(*s);
        s->network_view = NetworkView::Dns;
        s->dns_testing = true;
        s->fastest_dns_row.reset();
        s->status_text = "正在批量测试 DNS...";
        s->dns_rows = init_dns_test_rows();
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_network_flags(*w, *s);
            push_dns_page(*w, *s);
        }
    }
    DnsProbeSettings settings = dns_probe_settings();
    start_worker(
        b, [b, targets, settings] { dns_probe(b, targets, settings); },
        [b](const std::string& error) {
            // No worker: the run ends at once with the reason in the log.
            b.with_window([error](AppState& s, ui::MainWindow& w) {
                s.dns_testing = false;
                finish_counted_run(s);
                s.status_text = "DNS 测速失败";
                push_log_entry(s.log, log_entry_error("DNS 测速失败：" + error));
                refresh_all_pages(w, s);
            });
        });
}

}  // namespace brenvo
