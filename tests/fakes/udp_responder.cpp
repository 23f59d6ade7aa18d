#include "fakes/udp_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brenvo::test {
namespace {

using Clock = std::chrono::steady_clock;

int bound_loopback_socket(std::uint16_t* port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("responder: socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        throw std::runtime_error("responder: bind failed");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    if (port) *port = ntohs(a.sin_port);
    return fd;
}

int ms_until(Clock::time_point t) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

UdpResponder::UdpResponder(std::vector<DnsReplyPlan> plans, std::chrono::milliseconds lifetime)
    : plans_(std::move(plans)), end_(Clock::now() + lifetime) {
    main_fd_ = bound_loopback_socket(&port_);
    foreign_fd_ = bound_loopback_socket(nullptr);
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("responder: pipe failed");
    thread_ = std::thread([this] { run(); });
}

UdpResponder::~UdpResponder() {
    char c = 1;
    [[maybe_unused]] auto n = ::write(stop_pipe_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    for (int fd : {main_fd_, foreign_fd_, stop_pipe_[0], stop_pipe_[1]}) ::close(fd);
}

UdpEndpoint UdpResponder::endpoint() const {
    return UdpEndpoint{IpAddress::v4(127, 0, 0, 1), port_};
}

std::vector<std::string> UdpResponder::queries() const {
    std::lock_guard<std::mutex> lock(mu_);
    return queries_;
}

void UdpResponder::wait() {
    if (thread_.joinable()) thread_.join();
}

std::string UdpResponder::reply_to(const std::string& query, const DnsReplyPlan& plan) {
    std::string r(12, '\0');
    std::uint16_t id = plan.id.value_or(
        query.size() >= 2 ? static_cast<std::uint16_t>(static_cast<unsigned char>(query[0]) << 8 |
                                                       static_cast<unsigned char>(query[1]))
                          : 0);
    r[0] = static_cast<char>(id >> 8);
    r[1] = static_cast<char>(id & 0xFF);
    r[2] = static_cast<char>(0x81);  // response, recursion desired
    r[3] = static_cast<char>(0x80 | (plan.rcode & 0x0F));
    r[5] = 1;
    r[6] = static_cast<char>(plan.answers >> 8);
    r[7] = static_cast<char>(plan.answers & 0xFF);
    if (query.size() > 12) r.append(query, 12);
    static const char kRecord[] = {'\xC0', '\x0C', 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
    for (unsigned i = 0; i < plan.answers; ++i) r.append(kRecord, sizeof kRecord);
    return r;
}

bool UdpResponder::pause(int ms) {
    pollfd p{stop_pipe_[0], POLLIN, 0};
    int capped = std::min(ms, ms_until(end_));
    if (::poll(&p, 1, capped) > 0) return false;
    return Clock::now() < end_;
}

void UdpResponder::send_from(int fd, const std::string& bytes, const void* to, unsigned to_len) {
    ::sendto(fd, bytes.data(), bytes.size(), 0, static_cast<const sockaddr*>(to), to_len);
}

void UdpResponder::run() {
    for (const DnsReplyPlan& plan : plans_) {
        pollfd p[2] = {{main_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        int ms = ms_until(end_);
        if (ms == 0 || ::poll(p, 2, ms) <= 0 || (p[1].revents & POLLIN)) return;
        char buf[1500];
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        ssize_t n = ::recvfrom(main_fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) return;
        std::string query(buf, static_cast<std::size_t>(n));
        {
            std::lock_guard<std::mutex> lock(mu_);
            queries_.push_back(query);
        }
        DnsReplyPlan good;
        std::string good_reply = reply_to(query, good);
        if (plan.foreign_first) {
            DnsReplyPlan failing;
            failing.rcode = 2;
            send_from(foreign_fd_, reply_to(query, failing), &from, from_len);
            ++foreign_sent_;
        }
        if (plan.flood_ms > 0) {
            Clock::time_point flood_end = Clock::now() + std::chrono::milliseconds(plan.flood_ms);
            while (Clock::now() < flood_end) {
                send_from(foreign_fd_, good_reply, &from, from_len);
                ++foreign_sent_;
                if (!pause(1)) return;
            }
        }
        if (plan.delay_ms > 0 && !pause(plan.delay_ms)) return;
        if (plan.silent) continue;
        std::string reply = reply_to(query, plan);
        if (plan.cut_to && *plan.cut_to < reply.size()) reply.resize(*plan.cut_to);
        send_from(main_fd_, reply, &from, from_len);
    }
}

}  // namespace brenvo::test
