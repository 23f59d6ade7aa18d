#pragma once
// UDP datagrams for worker threads, and the IP addresses they go to.
//
// One socket serves one exchange and is closed when dropped. Destinations are
// fenced: a build sends only to the loopback addresses (127.0.0.0/8, ::1)
// unless it was configured with BRENVO_ALLOW_PUBLIC_UDP=ON. A refused send
// fails at once with kind Refused; nothing reaches the network.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brenvo {

struct IpAddress {
    enum class Family : std::uint8_t { V4, V6 };
    Family family = Family::V4;
    std::array<std::uint8_t, 16> bytes{};  // network order; IPv4 uses the first four

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static IpAddress unspecified(Family family);
    bool operator==(const IpAddress&) const = default;
};

// Strict literal forms only, never a host name: IPv4 as four decimal parts
// 0..255 without leading zeros; IPv6 as in RFC 4291 (one "::", hex groups of
// up to four digits, an IPv4 tail), without a zone. Absent otherwise.
std::optional<IpAddress> parse_ip_address(std::string_view text);
// The canonical text: dotted decimal, or RFC 5952 for IPv6 (lower case, no
// leading zeros, the longest run of two or more zero groups written "::",
// the first of equal runs; IPv4-mapped addresses end in dotted decimal).
std::string ip_address_text(const IpAddress& address);

bool is_loopback(const IpAddress& a);     // 127.0.0.0/8 or ::1
bool is_unspecified(const IpAddress& a);  // 0.0.0.0 or ::
bool is_multicast(const IpAddress& a);    // 224.0.0.0/4 or ff00::/8

struct UdpEndpoint {
    IpAddress address;
    std::uint16_t port = 53;
    bool operator==(const UdpEndpoint&) const = default;
};

struct UdpTimeouts {
    std::chrono::milliseconds read{1600};
    std::chrono::milliseconds write{800};
};

struct UdpError {
    enum class Kind { Os, TimedOut, Refused };
    Kind kind = Kind::Os;
    std::string text;  // the system's text, or the refusal naming the address
};

struct UdpReceived {
    std::size_t bytes = 0;          // bytes written to the buffer (a longer datagram is cut)
    std::optional<UdpError> error;  // set on failure
};

class UdpSocket {
public:
    virtual ~UdpSocket() = default;
    // One datagram. Refused without a packet when the build does not allow `to`.
    virtual std::optional<UdpError> send_to(const UdpEndpoint& to, std::string_view datagram) = 0;
    // The first datagram from `from`, waiting at most the read time-out counted
    // once from this call: datagrams from other senders are dropped and do not
    // extend the wait.
    virtual UdpReceived receive_from(const UdpEndpoint& from, std::span<char> buffer) = 0;
    virtual UdpEndpoint local_endpoint() const = 0;
};

struct UdpOpenResult {
    std::unique_ptr<UdpSocket> socket;  // set on success
    std::optional<UdpError> error;
};

class UdpService {
public:
    virtual ~UdpService() = default;
    // A socket bound to `local` (port 0: any free port) with both time-outs set.
    virtual UdpOpenResult open(const UdpEndpoint& local, const UdpTimeouts& timeouts) = 0;
};

// The process-wide service: system_udp_service() unless a test installs another.
UdpService& udp_service();
UdpService& system_udp_service();                       // POSIX sockets on this machine
void set_udp_service_for_testing(UdpService* service);  // nullptr restores the real one

// Whether a datagram may go to `to` in this build: only to the loopback range
// unless it was configured to send to hosts outside it.
bool udp_destination_allowed(const IpAddress& to);
// The refusal of a destination outside the loopback range.
UdpError udp_refusal(const IpAddress& to);

}  // namespace brenvo
