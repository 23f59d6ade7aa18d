#include "backend/network/dns_benchmark.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "backend/network/network_tables.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"
#include "fakes/udp_responder.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using test::DnsReplyPlan;
using test::UdpResponder;

// Opens every socket on the loopback address, whatever the caller asked:
// should the fence ever let a public destination through, the kernel refuses
// to route a loopback source off the machine, so no packet leaves it.
class LoopbackOnlyUdp : public UdpService {
public:
    LoopbackOnlyUdp() { set_udp_service_for_testing(this); }
    ~LoopbackOnlyUdp() override { set_udp_service_for_testing(nullptr); }
    UdpOpenResult open(const UdpEndpoint& local, const UdpTimeouts& timeouts) override {
        ++opens;
        UdpEndpoint loopback{local.address.family == IpAddress::Family::V4 ? IpAddress::v4(127, 0, 0, 1)
                                                                           : *parse_ip_address("::1"),
                             0};
        return system_udp_service().open(loopback, timeouts);
    }
    std::atomic<int> opens{0};
};

constexpr UdpTimeouts kShort{milliseconds(300), milliseconds(300)};
// For a reply the responder does send: a loaded machine (every test program
// of a run starting at once under Wine) can hold its thread past kShort.
constexpr UdpTimeouts kPatient{milliseconds(3000), milliseconds(3000)};

std::string query_bytes(std::string_view host) {
    return *encode_dns_query(host, kDnsQueryId);
}

TEST(DnsQuery, GoldenBytesAndNamesThatCannotBeAsked) {
    const unsigned char golden[] = {0xAB, 0xCD, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x00, 0x03, 'w',  'w',  'w',  0x07, 'e',  'x',  'a',  'm',  'p',
                                    'l',  'e',  0x03, 'c',  'o',  'm',  0x00, 0x00, 0x01, 0x00, 0x01};
    EXPECT_EQ(encode_dns_query("www.example.com", 0xABCD),
              std::string(reinterpret_cast<const char*>(golden), sizeof golden));
    EXPECT_EQ(encode_dns_query(std::string(63, 'a') + ".cn", 1)->size(), 12u + 1 + 63 + 1 + 2 + 1 + 4);

    LoopbackOnlyUdp udp;
    UdpEndpoint local{IpAddress::v4(127, 0, 0, 1), 9};
    for (std::string name :
         {std::string("a..b"), std::string(64, 'x') + ".com", std::string(), std::string("example.com.")}) {
        EXPECT_FALSE(encode_dns_query(name, 1).has_value()) << name;
        EXPECT_EQ(dns_probe_once(local, name, kShort), (DnsProbeOutcome{std::nullopt, "域名格式无效"}))
            << name;
    }
    EXPECT_EQ(udp.opens, 0);
}

TEST(DnsProbe, AnswersAndFailuresFromTheLocalResponder) {
    struct Case {
        const char* what;
        DnsReplyPlan plan;
        const char* error;  // nullptr: a good answer
    } cases[] = {
        {"good answer after 60 ms", {.delay_ms = 60}, nullptr},
        {"silence", {.silent = true}, "DNS 查询无响应"},
        {"wrong id", {.id = 0x1234}, "响应 ID 不匹配"},
        {"name error", {.rcode = 3}, "DNS 返回错误码 3"},
        {"no answer records", {.answers = 0}, "未返回解析记录"},
        {"cut below the header", {.cut_to = 11}, "响应过短"},
        {"a failing reply from elsewhere first", {.delay_ms = 30, .foreign_first = true}, nullptr},
        // Last: the responder floods for 15 s after it (or until it is
        // destroyed at the test's end).
        {"flood of foreign answers", {.silent = true, .flood_ms = 15'000}, "DNS 查询无响应"},
    };
    std::vector<DnsReplyPlan> plans;
    for (const Case& c : cases) plans.push_back(c.plan);
    UdpResponder responder(plans);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t0 = Clock::now();
        DnsProbeOutcome r =
            dns_probe_once(responder.endpoint(), "www.example.com", c.plan.silent ? kShort : kPatient);
        auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - t0).count();
        if (!c.error) {
            ASSERT_TRUE(r.latency_ms.has_value()) << r.error;
            // At least the reply's delay, and in milliseconds: a reply counts
            // only within the 3000 ms time-out, whatever the load adds.
            EXPECT_GE(*r.latency_ms, static_cast<std::uint32_t>(c.plan.delay_ms));
            EXPECT_LT(*r.latency_ms, 3000u);
        } else {
            EXPECT_FALSE(r.latency_ms.has_value());
            EXPECT_EQ(r.error, c.error);
        }
        // A silent resolver is waited for up to the time-out.
        if (c.plan.silent) {
            EXPECT_GE(took, 300);
        }
        if (c.plan.flood_ms) {
            // One deadline, however many datagrams come from elsewhere: the
            // probe ends at its time-out while the flood still runs, where a
            // wait started afresh at each datagram would last the whole
            // flood. The flood is long enough that no load on the machine
            // holds a 300 ms wait that long (a bound of 1 s was once
            // overrun under Wine at a load of 18). Datagrams from elsewhere
            // did arrive meanwhile; how many the responder's thread gets out
            // is up to the scheduler: on a loaded machine only a handful.
            EXPECT_LT(took, c.plan.flood_ms);
            EXPECT_GT(responder.foreign_sent(), 0u);
        }
    }
    auto queries = responder.queries();
    ASSERT_EQ(queries.size(), std::size(cases));
    for (const std::string& q : queries) EXPECT_EQ(q, query_bytes("www.example.com"));
}

TEST(DnsProbe, PublicDestinationIsRefusedWithoutAPacket) {
    if (udp_destination_allowed(IpAddress::v4(203, 0, 113, 7)))
        GTEST_SKIP() << "this build may reach public hosts";
    // The socket the test owns is bound to loopback: a datagram that got past
    // the fence would meet the kernel's own refusal ("参数错误。"), not this one.
    UdpOpenResult own = system_udp_service().open({IpAddress::v4(127, 0, 0, 1), 0}, kShort);
    ASSERT_TRUE(own.socket) << own.error->text;
    std::optional<UdpError> refused = own.socket->send_to({IpAddress::v4(203, 0, 113, 7), 53}, "x");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, UdpError::Kind::Refused);
    EXPECT_EQ(refused->text, "本构建不向本机以外的地址发送 UDP 数据：203.0.113.7");

    // The socket still works for a loopback peer, which sees only what came after.
    UdpResponder peer(std::vector<DnsReplyPlan>(1));
    ASSERT_EQ(own.socket->send_to(peer.endpoint(), query_bytes("a.cn")), std::nullopt);
    peer.wait();
    EXPECT_EQ(peer.queries(), std::vector<std::string>{query_bytes("a.cn")});

    for (const char* text : {"127.0.0.1", "127.255.0.9", "::1"})
        EXPECT_TRUE(udp_destination_allowed(*parse_ip_address(text))) << text;
    for (const char* text : {"203.0.113.7", "128.0.0.1", "0.0.0.0", "2001:db8::1", "::ffff:127.0.0.1", "::"})
        EXPECT_FALSE(udp_destination_allowed(*parse_ip_address(text))) << text;
    for (const DnsResolver& r : dns_resolver_table()) {
        EXPECT_FALSE(udp_destination_allowed(*parse_ip_address(r.primary))) << r.primary;
        EXPECT_FALSE(udp_destination_allowed(*parse_ip_address(r.secondary))) << r.secondary;
    }

    // A probe aimed at a public resolver fails at once with the reason, not a time-out.
    LoopbackOnlyUdp udp;
    DnsProbeOutcome r = dns_probe_once({*parse_ip_address("223.5.5.5"), 53}, "www.example.com",
                                       {milliseconds(60000), milliseconds(60000)});
    EXPECT_EQ(r.error, "本构建不向本机以外的地址发送 UDP 数据：223.5.5.5");
    EXPECT_EQ(udp.opens, 1);
}

DnsProbeTarget target() {
    return {4, "CNNIC SDNS", "1.2.4.8", "210.2.4.8", "nodes", 0};
}

TEST(DnsRow, ThreeProbesGiveStateTextAndAccent) {
    const std::vector<std::string> names{"a.cn", "b.cn", "c.cn"};
    auto ok = [](std::uint32_t ms) { return DnsProbeOutcome{ms, {}}; };
    auto bad = [](const char* e) { return DnsProbeOutcome{std::nullopt, e}; };
    struct Case {
        std::vector<DnsProbeOutcome> probes;
        const char* status;
        const char* detail;
        std::optional<std::uint32_t> latency;
        std::uint32_t accent;
    } cases[] = {
        {{ok(10), ok(11), ok(13)}, "正常", "成功 3/3，平均 11 ms", 11, 0},
        {{ok(20), bad("响应过短"), ok(31)}, "部分可用", "成功 2/3，平均 26 ms", 26, 0},  // 25.5 rounds up
        {{ok(4294967295u), ok(4294967295u), ok(4294967295u)},
         "正常",
         "成功 3/3，平均 4294967295 ms",
         4294967295u,
         0},
        {{bad("DNS 查询无响应"), bad("DNS 返回错误码 2"), bad("响应过短")},
         "失败",
         "a.cn：DNS 查询无响应",
         {},
         3},
        {{}, "失败", "DNS 查询无响应", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        DnsBenchmarkRow o = dns_row_outcome(target(), names, c.probes);
        EXPECT_EQ(o.status_text, c.status);
        EXPECT_EQ(o.detail, c.detail);
        EXPECT_EQ(o.latency_ms, c.latency);
        EXPECT_EQ(o.accent, c.accent);
        EXPECT_EQ(o.state, c.latency ? kDnsUsable : kDnsFailed);
        EXPECT_EQ(o.name, "CNNIC SDNS");
        EXPECT_EQ(o.secondary, "210.2.4.8");
        EXPECT_EQ(o.icon, "nodes");
    }
}

TEST(DnsRow, FastestIsTheQuickestUsableRowAndTheEarlierOnATie) {
    auto row = [](std::uint32_t state, std::optional<std::uint32_t> latency) {
        DnsBenchmarkRow r;
        r.state = state;
        r.latency_ms = latency;
        r.fastest = true;  // stale marks are cleared
        return r;
    };
    struct Case {
        std::vector<DnsBenchmarkRow> rows;
        std::optional<std::size_t> fastest;
    } cases[] = {
        {{row(kDnsUsable, 30), row(kDnsUsable, 12), row(kDnsUsable, 12)}, 1},
        {{row(kDnsApplied, 1), row(kDnsFailed, 2), row(kDnsUsable, std::nullopt), row(kDnsUsable, 40)}, 3},
        {{row(kDnsFailed, std::nullopt), row(kDnsTesting, std::nullopt)}, std::nullopt},
        {{}, std::nullopt},
    };
    for (Case& c : cases) {
        EXPECT_EQ(find_fastest_dns_row(c.rows), c.fastest);
        for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(c.rows[i].fastest, c.fastest == i) << i;
    }
}

struct DnsBenchmarkFlow : test::BackendTest {
    DnsBenchmarkFlow() { h.install_handlers(); }
    ~DnsBenchmarkFlow() override {
        set_dns_probe_settings_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
    }
    void aim_at(const UdpResponder& r, UdpTimeouts timeouts = kShort) {
        DnsProbeSettings settings;
        settings.timeouts = timeouts;
        settings.server_override = r.endpoint().address;
        settings.port = r.endpoint().port;
        set_dns_probe_settings_for_testing(&settings);
    }
    test::FakeWorkerClock clock;
};

TEST_F(DnsBenchmarkFlow, TenRowsMeasuredInOrderWithTheFastestRecommended) {
    // Every probe is answered, its failure too (a reply cut short, where a
    // silent one would have to use up the time-out), so the run waits for
    // the replies it checks, and the time-out is room that no load uses up:
    // under Wine on a machine loaded to 15 on 8 cores a reply planned at
    // 25 ms once missed a 300 ms time-out and its row read "部分可用". The
    // replies' delays pass on the workers' clock, not the wall's: there a
    // loaded machine once made a 0 ms reply slower than a 25 ms one, and
    // another row the fastest.
    set_worker_clock_for_testing(&clock);
    std::vector<DnsReplyPlan> plans;
    for (std::size_t row = 0; row < 10; ++row) {
        for (int probe = 0; probe < 3; ++probe) {
            DnsReplyPlan p{.delay_ms = row == 5 ? 0 : 25};
            if (row == 1 && probe == 1) p = {.cut_to = 4};
            if (row == 2) p = {.rcode = 2};
            plans.push_back(p);
        }
    }
    UdpResponder responder(plans, std::chrono::seconds(120),
                           [&](std::chrono::milliseconds d) { clock.advance(d); });
    aim_at(responder, UdpTimeouts{milliseconds(60'000), milliseconds(60'000)});
    std::vector<std::string> busy_texts;
    h.window->add_property_observer([&](ui::PropertyId id) {
        if (id == ui::PropertyId::busy_text) busy_texts.push_back(h.window->get_busy_text());
    });

    h.window->fire_test_all_dns();
    {
        auto s = h.state();
        EXPECT_TRUE(s->dns_testing);
        EXPECT_EQ(s->running_tasks, 1u);
        EXPECT_EQ(s->network_view, NetworkView::Dns);
        EXPECT_EQ(s->status_text, "正在批量测试 DNS...");
    }
    EXPECT_TRUE(h.window->get_dns_testing());
    EXPECT_EQ(h.window->get_network_view_index(), 3);  // the window shows the DNS view
    h.window->fire_test_all_dns();                     // refused while the first runs
    EXPECT_EQ(h.pending_workers(), 1u);

    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->dns_testing);
    EXPECT_EQ(s->running_tasks, 0u);
    ASSERT_EQ(s->dns_rows.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const DnsBenchmarkRow& r = s->dns_rows[i];
        EXPECT_EQ(r.name, dns_resolver_table()[i].name);
        EXPECT_EQ(r.fastest, i == 5);
        if (i == 2) {
            EXPECT_EQ(r.state, kDnsFailed);
            EXPECT_EQ(r.status_text, "失败");
            EXPECT_EQ(r.detail, "www.baidu.com：DNS 返回错误码 2");
            EXPECT_EQ(r.accent, 3u);
            EXPECT_FALSE(r.latency_ms.has_value());
            continue;
        }
        EXPECT_EQ(r.state, kDnsUsable);
        ASSERT_TRUE(r.latency_ms.has_value());
        EXPECT_EQ(*r.latency_ms, i == 5 ? 0u : 25u);
        EXPECT_EQ(r.accent, dns_resolver_table()[i].accent);
        std::string avg = std::to_string(*r.latency_ms);
        if (i == 1) {
            EXPECT_EQ(r.status_text, "部分可用");
            EXPECT_EQ(r.detail, "成功 2/3，平均 " + avg + " ms");
        } else {
            EXPECT_EQ(r.status_text, "正常");
            EXPECT_EQ(r.detail, "成功 3/3，平均 " + avg + " ms");
        }
    }
    ASSERT_EQ(s->fastest_dns_row, std::optional<std::size_t>(5));
    std::string expected =
        "DNS 测速完成，推荐 OneDNS（" + std::to_string(*s->dns_rows[5].latency_ms) + " ms）";
    EXPECT_EQ(s->status_text, expected);
    ASSERT_FALSE(s->log.empty());
    EXPECT_EQ(s->log.front().level, "INFO");
    EXPECT_EQ(s->log.front().message, expected);
    EXPECT_EQ(h.window->get_dns_test_status(), "OneDNS");
    EXPECT_TRUE(h.window->get_dns_can_apply_fastest());
    EXPECT_FALSE(h.window->get_busy());

    // Each resolver was announced before it was measured, in table order.
    std::vector<std::string> announced;
    for (const std::string& t : busy_texts)
        if (t.rfind("正在测试 DNS：", 0) == 0) announced.push_back(t);
    ASSERT_EQ(announced.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(announced[i], "正在测试 DNS：" + std::string(dns_resolver_table()[i].name));
    // The three test names of every resolver, in order.
    auto queries = responder.queries();
    ASSERT_EQ(queries.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(queries[i], query_bytes(kDnsTestNames[i % 3])) << i;
}

TEST_F(DnsBenchmarkFlow, RowTasksShowTestingThenTheOutcome) {
    {
        auto s = h.state();
        dns_row_started(*s, *h.window, 3, "114 DNS");
        const DnsBenchmarkRow& r = s->dns_rows[3];
        EXPECT_EQ(r.state, kDnsTesting);
        EXPECT_EQ(r.status_text, "测速中");
        EXPECT_EQ(r.detail, "正在测试解析速度...");
        EXPECT_FALSE(r.latency_ms.has_value());
        EXPECT_EQ(s->status_text, "正在测试 DNS：114 DNS");
        EXPECT_EQ(h.window->get_dns_rows()[3].status_text, "测速中");

        // The task sets the state from the latency.
        DnsBenchmarkRow o{"114 DNS", "114.114.114.114",      "114.114.115.115",
                          "正常",    "成功 3/3，平均 23 ms", "server",
                          23,        kDnsUntested,           1,
                          false};
        dns_row_result(*s, *h.window, 3, o);
        EXPECT_EQ(s->dns_rows[3].state, kDnsUsable);
        EXPECT_EQ(s->fastest_dns_row, std::optional<std::size_t>(3));
        EXPECT_EQ(h.window->get_dns_rows()[3].latency_text, "23 ms");
        dns_row_started(*s, *h.window, 99, "nowhere");  // no such row: only the status line
        EXPECT_EQ(s->status_text, "正在测试 DNS：nowhere");
    }
}

TEST_F(DnsBenchmarkFlow, EveryResolverRefusedInADefaultBuild) {
    if (udp_destination_allowed(IpAddress::v4(203, 0, 113, 7)))
        GTEST_SKIP() << "this build may reach public hosts";
    LoopbackOnlyUdp udp;  // the real table, but no socket that could leave the machine
    h.window->fire_test_all_dns();
    h.settle();
    auto s = h.state();
    for (std::size_t i = 0; i < 10; ++i) {
        const DnsBenchmarkRow& r = s->dns_rows[i];
        EXPECT_EQ(r.state, kDnsFailed) << i;
        EXPECT_EQ(r.detail, "www.baidu.com：本构建不向本机以外的地址发送 UDP 数据：" +
                                std::string(dns_resolver_table()[i].primary));
    }
    EXPECT_EQ(udp.opens, 30);
    EXPECT_FALSE(s->fastest_dns_row.has_value());
    EXPECT_EQ(s->status_text, "DNS 测速完成，未找到可用 DNS");
    EXPECT_EQ(h.window->get_dns_recommendation(), "暂无推荐");
}

TEST_F(DnsBenchmarkFlow, NoWorkerEndsTheRunWithTheReason) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.window->fire_test_all_dns();
    auto s = h.state();
    EXPECT_FALSE(s->dns_testing);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "DNS 测速失败");
    ASSERT_FALSE(s->log.empty());
    EXPECT_EQ(s->log.front().message, "DNS 测速失败：资源暂时不可用 (os error 8)");
}

TEST_F(DnsBenchmarkFlow, RefusedWhileADnsChangeRuns) {
    h.state()->dns_task_running = true;
    h.window->fire_test_all_dns();
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.state()->dns_testing);
}

}  // namespace
}  // namespace brenvo
