#pragma once
// Endpoints as the socket API's addresses, and the wait left to a deadline:
// what the socket files of both systems share.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <optional>

#include "platform/udp.h"

namespace brenvo::udp_detail {

// Fills `ss` and returns the length of the address in it.
int to_sockaddr(const UdpEndpoint& e, sockaddr_storage& ss);
// Absent for a family other than IPv4 and IPv6.
std::optional<UdpEndpoint> from_sockaddr(const sockaddr_storage& ss);
// Whole milliseconds left until `deadline`, rounded up so a wait never ends
// early; 0 once it has passed.
int poll_ms(std::chrono::steady_clock::time_point deadline);

}  // namespace brenvo::udp_detail
