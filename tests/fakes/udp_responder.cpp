#include "fakes/udp_responder.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace brenvo::test {
namespace {

using Clock = std::chrono::steady_clock;

// The two socket APIs differ in names only, as far as the responder uses them.
#ifdef _WIN32
using Socket = SOCKET;
using AddressLength = int;
using PollEntry = WSAPOLLFD;
int poll_sockets(PollEntry* p, unsigned n, int ms) {
    return ::WSAPoll(p, n, ms);
}
void close_socket(Socket s) {
    ::closesocket(s);
}
Socket new_udp_socket() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return INVALID_SOCKET;
    return ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}
bool valid(Socket s) {
    return s != INVALID_SOCKET;
}
#else
using Socket = int;
using AddressLength = socklen_t;
using PollEntry = pollfd;
int poll_sockets(PollEntry* p, unsigned n, int ms) {
    return ::poll(p, n, ms);
}
void close_socket(Socket s) {
    ::close(s);
}
Socket new_udp_socket() {
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}
bool valid(Socket s) {
    return s >= 0;
}
#endif

Socket socket_of(std::uintptr_t s) {
    return static_cast<Socket>(s);
}

std::uintptr_t bound_loopback_socket(std::uint16_t* port) {
    Socket s = new_udp_socket();
    if (!valid(s)) throw std::runtime_error("responder: socket failed");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close_socket(s);
        throw std::runtime_error("responder: bind failed");
    }
    AddressLength len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (port) *port = ntohs(a.sin_port);
    return static_cast<std::uintptr_t>(s);
}

int ms_until(Clock::time_point t) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

PollEntry readable(std::uintptr_t s) {
    PollEntry p{};
    p.fd = socket_of(s);
    p.events = POLLIN;
    return p;
}

}  // namespace

UdpResponder::UdpResponder(std::vector<DnsReplyPlan> plans, std::chrono::milliseconds lifetime)
    : UdpResponder(std::move(plans), lifetime, nullptr) {}

UdpResponder::UdpResponder(std::vector<DnsReplyPlan> plans, std::chrono::milliseconds lifetime,
                           std::function<void(std::chrono::milliseconds)> pass_time)
    : plans_(std::move(plans)), end_(Clock::now() + lifetime), pass_time_(std::move(pass_time)) {
    main_socket_ = bound_loopback_socket(&port_);
    foreign_socket_ = bound_loopback_socket(nullptr);
    stop_socket_ = bound_loopback_socket(nullptr);
    thread_ = std::thread([this] { run(); });
}

UdpResponder::~UdpResponder() {
    sockaddr_in self{};
    AddressLength len = sizeof self;
    ::getsockname(socket_of(stop_socket_), reinterpret_cast<sockaddr*>(&self), &len);
    send_from(stop_socket_, "x", &self, static_cast<unsigned>(len));
    if (thread_.joinable()) thread_.join();
    for (std::uintptr_t s : {main_socket_, foreign_socket_, stop_socket_}) close_socket(socket_of(s));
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
    PollEntry p = readable(stop_socket_);
    int capped = std::min(ms, ms_until(end_));
    if (poll_sockets(&p, 1, capped) > 0) return false;
    return Clock::now() < end_;
}

void UdpResponder::send_from(std::uintptr_t socket, const std::string& bytes, const void* to,
                             unsigned to_len) {
    ::sendto(socket_of(socket), bytes.data(), static_cast<int>(bytes.size()), 0,
             static_cast<const sockaddr*>(to), static_cast<AddressLength>(to_len));
}

void UdpResponder::run() {
    for (const DnsReplyPlan& plan : plans_) {
        PollEntry p[2] = {readable(main_socket_), readable(stop_socket_)};
        int ms = ms_until(end_);
        if (ms == 0 || poll_sockets(p, 2, ms) <= 0 || (p[1].revents & POLLIN)) return;
        char buf[1500];
        sockaddr_in from{};
        AddressLength from_len = sizeof from;
        const auto n = ::recvfrom(socket_of(main_socket_), buf, sizeof buf, 0,
                                  reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) return;
        std::string query(buf, static_cast<std::size_t>(n));
        {
            std::lock_guard<std::mutex> lock(mu_);
            queries_.push_back(query);
        }
        DnsReplyPlan good;
        std::string good_reply = reply_to(query, good);
        const auto to_len = static_cast<unsigned>(from_len);
        if (plan.foreign_first) {
            DnsReplyPlan failing;
            failing.rcode = 2;
            send_from(foreign_socket_, reply_to(query, failing), &from, to_len);
            ++foreign_sent_;
        }
        if (plan.flood_ms > 0) {
            Clock::time_point flood_end = Clock::now() + std::chrono::milliseconds(plan.flood_ms);
            while (Clock::now() < flood_end) {
                send_from(foreign_socket_, good_reply, &from, to_len);
                ++foreign_sent_;
                if (!pause(1)) return;
            }
        }
        if (plan.delay_ms > 0 && pass_time_)
            pass_time_(std::chrono::milliseconds(plan.delay_ms));
        else if (plan.delay_ms > 0 && !pause(plan.delay_ms))
            return;
        if (plan.silent) continue;
        std::string reply = reply_to(query, plan);
        if (plan.cut_to && *plan.cut_to < reply.size()) reply.resize(*plan.cut_to);
        send_from(main_socket_, reply, &from, to_len);
    }
}

}  // namespace brenvo::test
