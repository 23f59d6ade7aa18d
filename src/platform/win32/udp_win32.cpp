// UDP sockets over Winsock 2: one non-blocking socket per exchange, waits with
// WSAPoll against one deadline, as on the other system.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h: mswsock.h needs its types.
#include <mswsock.h>

#include <mutex>

#include "platform/os_error.h"
#include "platform/udp.h"
#include "platform/udp_sockaddr.h"

namespace brenvo {
namespace {

using Clock = std::chrono::steady_clock;

UdpError os_failure(int code) {
    return UdpError{UdpError::Kind::Os, OsError{code}.text()};
}

UdpError timed_out() {
    return UdpError{UdpError::Kind::TimedOut, os_error_text(oserr::kTimeout)};
}

UdpError last_socket_error() {
    const int code = ::WSAGetLastError();
    return code == WSAETIMEDOUT ? timed_out() : os_failure(code);
}

DWORD to_dword_ms(std::chrono::milliseconds ms) {
    if (ms.count() <= 0) return 1;  // 0 would mean "wait for ever"
    return ms.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(ms.count());
}

class WinsockUdpSocket : public UdpSocket {
public:
    WinsockUdpSocket(SOCKET s, const UdpTimeouts& t) : s_(s), timeouts_(t) {}
    ~WinsockUdpSocket() override { ::closesocket(s_); }

    std::optional<UdpError> send_to(const UdpEndpoint& to, std::string_view datagram) override {
        // The fence comes before anything touches the socket.
        if (!udp_destination_allowed(to.address)) return udp_refusal(to.address);
        sockaddr_storage ss;
        const int len = udp_detail::to_sockaddr(to, ss);
        Clock::time_point deadline = Clock::now() + timeouts_.write;
        while (true) {
            const int n = ::sendto(s_, datagram.data(), static_cast<int>(datagram.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&ss), len);
            if (n != SOCKET_ERROR) return std::nullopt;
            if (::WSAGetLastError() != WSAEWOULDBLOCK) return last_socket_error();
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
                    r.error = last_socket_error();
                    return r;
                } else {
                    if (auto e = wait(POLLRDNORM, deadline)) {
                        r.error = e;
                        return r;
                    }
                    continue;
                }
            }
            if (udp_detail::from_sockaddr(ss) == from) {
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
        return udp_detail::from_sockaddr(ss).value_or(UdpEndpoint{});
    }

private:
    std::optional<UdpError> wait(short events, Clock::time_point deadline) {
        while (true) {
            const int ms = udp_detail::poll_ms(deadline);
            if (ms == 0) return timed_out();
            WSAPOLLFD p{};
            p.fd = s_;
            p.events = events;
            const int rc = ::WSAPoll(&p, 1, ms);
            if (rc > 0) return std::nullopt;
            if (rc == 0) continue;  // the loop re-checks the deadline
            return last_socket_error();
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
            r.error = last_socket_error();
            return r;
        }
        sockaddr_storage ss;
        const int len = udp_detail::to_sockaddr(local, ss);
        u_long non_blocking = 1;
        const DWORD rcv = to_dword_ms(timeouts.read), snd = to_dword_ms(timeouts.write);
        if (::bind(s, reinterpret_cast<const sockaddr*>(&ss), len) != 0 ||
            ::ioctlsocket(s, FIONBIO, &non_blocking) != 0 ||
            ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&rcv), sizeof rcv) != 0 ||
            ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&snd), sizeof snd) != 0) {
            r.error = last_socket_error();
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
