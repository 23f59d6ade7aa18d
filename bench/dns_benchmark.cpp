// Wall time of a full DNS benchmark run (ten resolvers, three probes each)
// against the local responder, three of the resolvers silent, compared with
// the sequential bound rows x probes x read time-out.
//
//   bench_dns_benchmark [read time-out ms, default 1600] [answer delay ms, default 2]
#include "backend/network/dns_benchmark.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backend/network/network_tables.h"
#include "core/manual_event_loop.h"
#include "fakes/udp_responder.h"
#include "window/ports/common.h"

int main(int argc, char** argv) {
    using namespace brenvo;
    using std::chrono::milliseconds;
    int timeout_ms = argc > 1 ? std::atoi(argv[1]) : 1600;
    int delay_ms = argc > 2 ? std::atoi(argv[2]) : 2;
    if (timeout_ms <= 0) timeout_ms = 1600;
    if (delay_ms < 0) delay_ms = 0;
    const std::vector<std::size_t> silent_rows{2, 5, 8};
    const std::size_t rows = dns_resolver_table().size(), probes = kDnsTestNames.size();

    std::vector<test::DnsReplyPlan> plans;
    for (std::size_t row = 0; row < rows; ++row) {
        bool silent = false;
        for (std::size_t s : silent_rows) silent = silent || s == row;
        for (std::size_t p = 0; p < probes; ++p) plans.push_back({.delay_ms = delay_ms, .silent = silent});
    }
    const milliseconds bound(static_cast<long long>(rows * probes) * timeout_ms);
    test::UdpResponder responder(plans, bound + std::chrono::seconds(10));

    DnsProbeSettings settings;
    settings.timeouts = UdpTimeouts{milliseconds(timeout_ms), milliseconds(800)};
    settings.server_override = responder.endpoint().address;
    settings.port = responder.endpoint().port;
    set_dns_probe_settings_for_testing(&settings);

    ManualEventLoop loop;
    auto window = ui::make_main_window();
    SharedState state;
    // The worker runs on this thread; its tasks wait in the loop.
    Backend b = make_backend(state, window, &loop, [](std::function<void()> body, std::string&) {
        body();
        return true;
    });

    auto t0 = std::chrono::steady_clock::now();
    on_test_all_dns(b);
    auto t1 = std::chrono::steady_clock::now();
    loop.run_until_idle();

    auto s = state.lock();
    std::printf(
        "DNS benchmark: %zu resolvers x %zu probes, %zu silent, read time-out %d ms, answers after %d ms\n",
        rows, probes, silent_rows.size(), timeout_ms, delay_ms);
    for (const DnsBenchmarkRow& r : s->dns_rows)
        std::printf("  %-16s %-8s %s\n", r.name.c_str(), r.status_text.c_str(), r.detail.c_str());
    double wall = std::chrono::duration<double>(t1 - t0).count();
    double silent_cost = static_cast<double>(silent_rows.size() * probes) * timeout_ms / 1000.0;
    std::printf(
        "wall %.3f s; sequential bound %zu x %zu x %.1f s = %.1f s (%.0f%% of it); "
        "the silent rows alone %.1f s\n",
        wall, rows, probes, timeout_ms / 1000.0, bound.count() / 1000.0,
        100.0 * wall / (bound.count() / 1000.0), silent_cost);
    std::printf("%s\n", s->status_text.c_str());
    set_dns_probe_settings_for_testing(nullptr);
    return wall <= bound.count() / 1000.0 ? 0 : 1;
}
