// The Winsock sockets on loopback, checked against plain Winsock sockets of
// the test: echoes on both families, the read time-out, other senders
// dropped, cut datagrams, closed ports, and the fence ahead of every send.
#include "platform/udp.h"

#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/os_error.h"

namespace brenvo {
namespace {

using std::chrono::milliseconds;

IpAddress loopback(IpAddress::Family family) {
    return family == IpAddress::Family::V4 ? IpAddress::v4(127, 0, 0, 1) : *parse_ip_address("::1");
}

// A plain Winsock socket bound to a loopback port: the second route.
class RawSocket {
public:
    explicit RawSocket(IpAddress::Family family) : family_(family) {
        WSADATA data;
        EXPECT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
        s_ = ::socket(family == IpAddress::Family::V4 ? AF_INET : AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
        EXPECT_NE(s_, INVALID_SOCKET);
        sockaddr_storage ss = to_sockaddr({loopback(family), 0});
        EXPECT_EQ(::bind(s_, reinterpret_cast<sockaddr*>(&ss), sizeof ss), 0) << ::WSAGetLastError();
        DWORD wait_ms = 5000;  // a bound on a broken test, never reached by a passing one
        ::setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait_ms), sizeof wait_ms);
    }
    ~RawSocket() {
        close();
        ::WSACleanup();
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    void close() {
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
        s_ = INVALID_SOCKET;
    }

    UdpEndpoint endpoint() const {
        sockaddr_storage ss{};
        int len = sizeof ss;
        ::getsockname(s_, reinterpret_cast<sockaddr*>(&ss), &len);
        return UdpEndpoint{loopback(family_), ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port)};
    }

    void send(const UdpEndpoint& to, const std::string& bytes) {
        sockaddr_storage ss = to_sockaddr(to);
        ASSERT_EQ(::sendto(s_, bytes.data(), static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<sockaddr*>(&ss), sizeof ss),
                  static_cast<int>(bytes.size()))
            << ::WSAGetLastError();
    }

    // One datagram and the port it came from; an empty text on a failure.
    std::pair<std::string, std::uint16_t> receive() {
        char buf[2048];
        sockaddr_storage ss{};
        int len = sizeof ss;
        const int n = ::recvfrom(s_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&ss), &len);
        if (n < 0) return {};
        return {std::string(buf, n), ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port)};
    }

private:
    static sockaddr_storage to_sockaddr(const UdpEndpoint& e) {
        sockaddr_storage ss{};
        if (e.address.family == IpAddress::Family::V4) {
            auto* sin = reinterpret_cast<sockaddr_in*>(&ss);
            sin->sin_family = AF_INET;
            sin->sin_port = htons(e.port);
            std::memcpy(&sin->sin_addr, e.address.bytes.data(), 4);
        } else {
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(&ss);
            sin6->sin6_family = AF_INET6;
            sin6->sin6_port = htons(e.port);
            std::memcpy(&sin6->sin6_addr, e.address.bytes.data(), 16);
        }
        return ss;
    }

    IpAddress::Family family_;
    SOCKET s_ = INVALID_SOCKET;
};

std::unique_ptr<UdpSocket> open_socket(IpAddress::Family family, milliseconds read = milliseconds(5000)) {
    UdpTimeouts t;
    t.read = read;
    auto r = system_udp_service().open({loopback(family), 0}, t);
    EXPECT_TRUE(r.socket) << (r.error ? r.error->text : "");
    return std::move(r.socket);
}

std::string receive_text(UdpSocket& s, const UdpEndpoint& from, std::size_t capacity = 2048) {
    std::string buf(capacity, '\0');
    UdpReceived r = s.receive_from(from, buf);
    if (r.error) return "error: " + r.error->text;
    return buf.substr(0, r.bytes);
}

class UdpFamilies : public ::testing::TestWithParam<IpAddress::Family> {};

TEST_P(UdpFamilies, EchoThroughAResponderOnLoopback) {
    RawSocket responder(GetParam());
    std::thread echo([&] {
        auto [text, port] = responder.receive();
        responder.send({loopback(GetParam()), port}, "echo:" + text);
    });
    auto s = open_socket(GetParam());
    ASSERT_TRUE(s);
    const UdpEndpoint local = s->local_endpoint();
    EXPECT_EQ(local.address, loopback(GetParam()));
    EXPECT_NE(local.port, 0);

    EXPECT_EQ(s->send_to(responder.endpoint(), std::string("q\0uery", 6)), std::nullopt);
    EXPECT_EQ(receive_text(*s, responder.endpoint()), std::string("echo:q\0uery", 11));
    echo.join();
}

TEST_P(UdpFamilies, OtherSendersAreDroppedAndALongDatagramIsCut) {
    RawSocket server(GetParam()), other(GetParam());
    auto s = open_socket(GetParam(), milliseconds(300));
    ASSERT_TRUE(s);
    // Loopback keeps the order: the stranger's datagram is queued first.
    other.send(s->local_endpoint(), "stranger");
    server.send(s->local_endpoint(), "0123456789abcdef");
    EXPECT_EQ(receive_text(*s, server.endpoint(), 10), "0123456789");

    // Nothing but a stranger's datagram: the wait ends in the time-out.
    other.send(s->local_endpoint(), "stranger again");
    std::string buf(64, '\0');
    UdpReceived r = s->receive_from(server.endpoint(), buf);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, UdpError::Kind::TimedOut);
    EXPECT_EQ(r.error->text, os_error_text(oserr::kTimeout));
}

// A send to a closed port draws an ICMP reply; the wait goes on to the
// time-out instead of failing with the reset. Under Wine the host drops that
// reply for an unconnected socket, so only Windows shows the reset itself.
TEST_P(UdpFamilies, AClosedPortEndsInTheTimeOut) {
    RawSocket gone(GetParam());
    const UdpEndpoint closed = gone.endpoint();
    gone.close();
    auto s = open_socket(GetParam(), milliseconds(300));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->send_to(closed, "anyone?"), std::nullopt);
    std::string buf(64, '\0');
    UdpReceived r = s->receive_from(closed, buf);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, UdpError::Kind::TimedOut) << r.error->text;
}

INSTANTIATE_TEST_SUITE_P(Loopback, UdpFamilies,
                         ::testing::Values(IpAddress::Family::V4, IpAddress::Family::V6),
                         [](const auto& info) { return info.param == IpAddress::Family::V4 ? "V4" : "V6"; });

// The fence answers before the socket is touched: an IPv6 socket handed an
// IPv4 destination would fail in sendto with an address error, so the
// refusal can only come from the fence.
TEST(UdpFence, PublicDestinationsAreRefusedBeforeAnySend) {
    ASSERT_FALSE(udp_destination_allowed(IpAddress::v4(203, 0, 113, 7)))
        << "this build may send off the machine; the test must not run";
    auto v6 = open_socket(IpAddress::Family::V6);
    auto v4 = open_socket(IpAddress::Family::V4);
    ASSERT_TRUE(v6 && v4);
    const char* public_hosts[] = {"192.0.2.1", "8.8.8.8", "2001:db8::1"};
    for (const char* host : public_hosts) {
        const UdpEndpoint to{*parse_ip_address(host), 53};
        for (UdpSocket* s : {v6.get(), v4.get()}) {
            auto e = s->send_to(to, "x");
            ASSERT_TRUE(e) << host;
            EXPECT_EQ(e->kind, UdpError::Kind::Refused) << host;
            EXPECT_EQ(e->text, udp_refusal(to.address).text);
        }
    }
}

TEST(UdpOpen, ABusyPortIsTheSystemsError) {
    RawSocket holder(IpAddress::Family::V4);
    auto r = system_udp_service().open(holder.endpoint(), UdpTimeouts{});
    EXPECT_FALSE(r.socket);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->kind, UdpError::Kind::Os);
    EXPECT_EQ(r.error->text, OsError{WSAEADDRINUSE}.text());
}

}  // namespace
}  // namespace brenvo
