// UDP sockets over Winsock 2: one non-blocking socket per exchange, waits with
// WSAPoll against one deadline, as on the other system.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h: mswsock.h needs its types.
#include <mswsock.h>

#include <cstring>
#include <mutex>

#include "platform/os_error.h"
#include "platform/udp.h"

namespace brenvo {
namespace {

using Clock = std::chrono::steady_clock;

UdpError os_failure(int code) {
    return UdpError{UdpError::Kind::Os, OsError{code}.text()};
}

UdpError timed_out() {
    return UdpError{UdpError::Kind::TimedOut, os_error_text(oserr::kTimeout)};
}

UdpError last_failure() {
    const int code = ::WSAGetLastError();
    return code == WSAETIMEDOUT ? timed_out() : os_failure(code);
}

int to_sockaddr(const UdpEndpoint& e, sockaddr_storage& ss) {
    std::memset(&ss, 0, sizeof ss);
    if (e.address.family == IpAddress::Family::V4) {
        auto* sin = reinterpret_cast<sockaddr_in*>(&ss);
        sin->sin_family = AF_INET;
        sin->sin_port = htons(e.port);
        std::memcpy(&sin->sin_addr, e.address.bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(&ss);
    sin6->sin6_family = AF_INET6;
    sin6->sin6_port = htons(e.port);
    std::memcpy(&sin6->sin6_addr, e.address.bytes.data(), 16);
    return sizeof(sockaddr_in6);
}

std::optional<UdpEndpoint> from_sockaddr(const sockaddr_storage& ss) {
    UdpEndpoint e;
    if (ss.ss_family == AF_INET) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(&ss);
        std::memcpy(e.address.bytes.data(), &sin->sin_addr, 4);
        e.port = ntohs(sin->sin_port);
        return e;
    }
    if (ss.ss_family == AF_INET6) {
        const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(&ss);
        e.address.family = IpAddress::Family::V6;
        std::memcpy(e.address.bytes.data(), &sin6->sin6_addr, 16);
        e.port = ntohs(sin6->sin6_port);
        return e;
    }
    return std::nullopt;
}

DWORD to_dword_ms(std::chrono::milliseconds ms) {
    if (ms.count() <= 0) return 1;  // 0 would mean "wait for ever"
    return ms.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(ms.count());
}

// Whole milliseconds left until `deadline`, rounded up so the wait never ends early.
int poll_ms(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(ms);
}

class WinsockUdpSocket : public UdpSocket {
public:
    WinsockUdpSocket(SOCKET s, const UdpTimeouts& t) : s_(s), timeouts_(t) {}
    ~WinsockUdpSocket() override { ::closesocket(s_); }

    std::optional<UdpError> send_to(const UdpEndpoint& to, std::string_view datagram) override {
        // The fence comes before anything touches the socket.
        if (!udp_destination_allowed(to.address)) return udp_refusal(to.address);
        sockaddr_storage ss;
        const int len = to_sockaddr(to, ss);
        Clock::time_point deadline = Clock::now() + timeouts_.write;
        while (true) {
            const int n = ::sendto(s_, datagram.data(), static_cast<int>(datagram.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&ss), len);
            if (n != SOCKET_ERROR) return std::nullopt;
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return last_failure();
            if (auto e = wait(POLLWRNORM, deadline)) return e;
        }
    }

    UdpReceived receive_from(const UdpEndpoint& from, std::span<char> buffer) override {
        Clock::time_point deadline = Clock::now() + timeouts_.read;
        UdpReceived r;
        while (true) {
            sockaddr_storage ss;
            int len = sizeof ss;
            int n = ::recvfrom(s_, buffer.data(), static_cast<int>(buffer.size()), 0,
                               reinterpret_cast<sockaddr*>(&ss), &len);
            if (n == SOCKET_ERROR) {
                const int code = ::WSAGetLastError();
                if (code == WSAEMSGSIZE) {
                    n = static_cast<int>(buffer.size());  // cut to the buffer, as the other system does
                } else if (code == WSAECONNRESET) {
                    // An earlier send met a closed port. The other system never
                    // reports that on an unconnected socket: the wait goes on.
                    continue;
                } else if (code != WSAEWOULDBLOCK) {
                    r.error = last_failure();
                    return r;
                } else {
                    if (auto e = wait(POLLRDNORM, deadline)) {
                        r.error = e;
                        return r;
                    }
                    continue;
                }
            }
            if (from_sockaddr(ss) == from) {
                r.bytes = static_cast<std::size_t>(n);
                return r;
            }
            // another sender: dropped, the deadline stands
        }
    }

    UdpEndpoint local_endpoint() const override {
        sockaddr_storage ss;
        int len = sizeof ss;
        if (::getsockname(s_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
        return from_sockaddr(ss).value_or(UdpEndpoint{});
    }

private:
    std::optional<UdpError> wait(short events, Clock::time_point deadline) {
        while (true) {
            const int ms = poll_ms(deadline);
            if (ms == 0) return timed_out();
            WSAPOLLFD p{};
            p.fd = s_;
            p.events = events;
            const int rc = ::WSAPoll(&p, 1, ms);
            if (rc > 0) return std::nullopt;
            if (rc == 0) continue;  // the loop re-checks the deadline
            return last_failure();
        }
    }

    SOCKET s_;
    UdpTimeouts timeouts_;
};

class WinsockUdpService : public UdpService {
public:
    UdpOpenResult open(const UdpEndpoint& local, const UdpTimeouts& timeouts) override {
        UdpOpenResult r;
        if (const int started = winsock_started(); started != 0) {
            r.error = os_failure(started);
            return r;
        }
        const int domain = local.address.family == IpAddress::Family::V4 ? AF_INET : AF_INET6;
        SOCKET s = ::WSASocketW(domain, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
        if (s == INVALID_SOCKET) {
            r.error = last_failure();
            return r;
        }
        sockaddr_storage ss;
        const int len = to_sockaddr(local, ss);
        u_long non_blocking = 1;
        const DWORD rcv = to_dword_ms(timeouts.read), snd = to_dword_ms(timeouts.write);
        if (::bind(s, reinterpret_cast<const sockaddr*>(&ss), len) != 0 ||
            ::ioctlsocket(s, FIONBIO, &non_blocking) != 0 ||
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&rcv), sizeof rcv) != 0 ||
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&snd), sizeof snd) != 0) {
            r.error = last_failure();
            ::closesocket(s);
            return r;
        }
        // A port-unreachable reply to an earlier send would otherwise fail the
        // next receive with WSAECONNRESET. Where the option is missing the
        // receive loop drops that error itself.
        BOOL report_resets = FALSE;
        DWORD unused = 0;
        ::WSAIoctl(s, SIO_UDP_CONNRESET, &report_resets, sizeof report_resets, nullptr, 0, &unused, nullptr,
                   nullptr);
        r.socket = std::make_unique<WinsockUdpSocket>(s, timeouts);
        return r;
    }

private:
    // Winsock is started once for the process and left running to its end.
    static int winsock_started() {
        static std::once_flag once;
        static int result = 0;
        std::call_once(once, [] {
            WSADATA data;
            result = ::WSAStartup(MAKEWORD(2, 2), &data);
        });
        return result;
    }
};

}  // namespace

UdpService& system_udp_service() {
    static WinsockUdpService service;
    return service;
}

}  // namespace brenvo
