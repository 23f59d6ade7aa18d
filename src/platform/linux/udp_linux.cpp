// UDP sockets over POSIX: one non-blocking descriptor per socket, waits with
// poll against one deadline.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os_error.h"
#include "platform/udp.h"
#include "platform/udp_sockaddr.h"

namespace brenvo {
namespace {

using Clock = std::chrono::steady_clock;

UdpError os_failure(int err) {
    return UdpError{UdpError::Kind::Os, os_error_from_errno(err).text()};
}

UdpError timed_out() {
    return UdpError{UdpError::Kind::TimedOut, os_error_text(oserr::kTimeout)};
}

timeval to_timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

class PosixUdpSocket : public UdpSocket {
public:
    PosixUdpSocket(int fd, const UdpTimeouts& t) : fd_(fd), timeouts_(t) {}
    ~PosixUdpSocket() override { ::close(fd_); }

    std::optional<UdpError> send_to(const UdpEndpoint& to, std::string_view datagram) override {
        // The fence comes before anything touches the descriptor.
        if (!udp_destination_allowed(to.address)) return udp_refusal(to.address);
        sockaddr_storage ss;
        socklen_t len = udp_detail::to_sockaddr(to, ss);
        Clock::time_point deadline = Clock::now() + timeouts_.write;
        while (true) {
            ssize_t n = ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&ss), len);
            if (n >= 0) return std::nullopt;
            int err = errno;
            if (err == EINTR) continue;
            if (err != EAGAIN && err != EWOULDBLOCK) return os_failure(err);
            if (auto e = wait(POLLOUT, deadline)) return e;
        }
    }

    UdpReceived receive_from(const UdpEndpoint& from, std::span<char> buffer) override {
        Clock::time_point deadline = Clock::now() + timeouts_.read;
        UdpReceived r;
        while (true) {
            sockaddr_storage ss;
            socklen_t len = sizeof ss;
            ssize_t n =
                ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&ss), &len);
            if (n >= 0) {
                if (udp_detail::from_sockaddr(ss) == from) {
                    r.bytes = static_cast<std::size_t>(n);
                    return r;
                }
                continue;  // another sender: dropped, the deadline stands
            }
            int err = errno;
            if (err == EINTR) continue;
            if (err != EAGAIN && err != EWOULDBLOCK) {
                r.error = os_failure(err);
                return r;
            }
            if (auto e = wait(POLLIN, deadline)) {
                r.error = e;
                return r;
            }
        }
    }

    UdpEndpoint local_endpoint() const override {
        sockaddr_storage ss;
        socklen_t len = sizeof ss;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
        return udp_detail::from_sockaddr(ss).value_or(UdpEndpoint{});
    }

private:
    std::optional<UdpError> wait(short events, Clock::time_point deadline) {
        while (true) {
            int ms = udp_detail::poll_ms(deadline);
            if (ms == 0) return timed_out();
            pollfd p{fd_, events, 0};
            int rc = ::poll(&p, 1, ms);
            if (rc > 0) return std::nullopt;
            if (rc == 0) continue;  // the loop re-checks the deadline
            if (errno != EINTR) return os_failure(errno);
        }
    }

    int fd_;
    UdpTimeouts timeouts_;
};

class PosixUdpService : public UdpService {
public:
    UdpOpenResult open(const UdpEndpoint& local, const UdpTimeouts& timeouts) override {
        UdpOpenResult r;
        int domain = local.address.family == IpAddress::Family::V4 ? AF_INET : AF_INET6;
        int fd = ::socket(domain, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd < 0) {
            r.error = os_failure(errno);
            return r;
        }
        sockaddr_storage ss;
        socklen_t len = udp_detail::to_sockaddr(local, ss);
        timeval rcv = to_timeval(timeouts.read), snd = to_timeval(timeouts.write);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&ss), len) != 0 ||
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof rcv) != 0 ||
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof snd) != 0) {
            r.error = os_failure(errno);
            ::close(fd);
            return r;
        }
        r.socket = std::make_unique<PosixUdpSocket>(fd, timeouts);
        return r;
    }
};

}  // namespace

UdpService& system_udp_service() {
    static PosixUdpService service;
    return service;
}

}  // namespace brenvo
