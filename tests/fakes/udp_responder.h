#pragma once
// A DNS server on 127.0.0.1 for the tests and the benchmark: one thread that
// answers the i-th query it receives as the i-th plan says, records the bytes
// of every query, and stops by itself after the last plan or when its
// lifetime has passed, whichever comes first.
//
//   brenvo::test::UdpResponder r({{.delay_ms = 20}, {.silent = true}});
//   dns_probe_once(r.endpoint(), "www.example.com", timeouts);  // answered after 20 ms
//   dns_probe_once(r.endpoint(), "www.example.com", timeouts);  // never answered
//   r.queries();                                                // both queries' bytes
//
// A reply echoes the query's id and question, with the flags of a recursive
// answer and `answers` A records for 127.0.0.1. Datagrams "from elsewhere"
// come from a second socket of the responder, on another port.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp.h"

namespace brenvo::test {

struct DnsReplyPlan {
    int delay_ms = 0;                                  // waited before the reply
    bool silent = false;                               // no reply at all
    std::optional<std::uint16_t> id = std::nullopt;    // written in place of the query's id
    std::uint8_t rcode = 0;                            // response code (low four bits of byte 3)
    std::uint16_t answers = 1;                         // answer count and records
    std::optional<std::size_t> cut_to = std::nullopt;  // the reply cut to this many bytes
    bool foreign_first = false;  // first a failing reply (code 2) from the second socket
    int flood_ms = 0;            // good replies from the second socket, one a millisecond, this long
};

class UdpResponder {
public:
    explicit UdpResponder(std::vector<DnsReplyPlan> plans,
                          std::chrono::milliseconds lifetime = std::chrono::seconds(20));
    // With `pass_time`, a plan's delay is handed to it instead of being
    // waited out: a test moves the workers' clock on by it, which the probes
    // time their replies by, so a reply's latency is exactly its plan's.
    UdpResponder(std::vector<DnsReplyPlan> plans, std::chrono::milliseconds lifetime,
                 std::function<void(std::chrono::milliseconds)> pass_time);
    ~UdpResponder();  // stops at once and joins
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    UdpEndpoint endpoint() const;
    // The bytes of each query received, in order.
    std::vector<std::string> queries() const;
    // Datagrams the second socket sent.
    std::size_t foreign_sent() const { return foreign_sent_.load(); }
    // Blocks until the thread has stopped by itself (plans done or lifetime over).
    void wait();

    // The reply the plan gives to `query` (before a cut).
    static std::string reply_to(const std::string& query, const DnsReplyPlan& plan);

private:
    void run();
    // Waits `ms` unless told to stop; false when stopping.
    bool pause(int ms);
    void send_from(std::uintptr_t socket, const std::string& bytes, const void* to, unsigned to_len);

    std::vector<DnsReplyPlan> plans_;
    std::chrono::steady_clock::time_point end_;
    std::function<void(std::chrono::milliseconds)> pass_time_;
    // Sockets as the system numbers them (a SOCKET handle on Windows). The
    // stop socket is woken by a datagram from itself, which ends every wait.
    std::uintptr_t main_socket_;
    std::uintptr_t foreign_socket_;
    std::uintptr_t stop_socket_;
    std::uint16_t port_ = 0;
    mutable std::mutex mu_;
    std::vector<std::string> queries_;
    std::atomic<std::size_t> foreign_sent_{0};
    std::thread thread_;
};

}  // namespace brenvo::test
