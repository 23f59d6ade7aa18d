// The custom DNS addresses: the literal parser agrees with the C library's
// strict one, the canonical text reads back to the same address and is its
// own canonical text, and the server check only ever passes on canonical,
// distinct, usable addresses.
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/network/dns_switch.h"
#include "fuzz_support.h"
#include "platform/udp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const std::string text(fuzz::as_text(data, size));

    const std::optional<IpAddress> ip = parse_ip_address(text);
    unsigned char bytes[16] = {};
    const bool v4 = text.find('\0') == std::string::npos && inet_pton(AF_INET, text.c_str(), bytes) == 1;
    const bool v6 =
        !v4 && text.find('\0') == std::string::npos && inet_pton(AF_INET6, text.c_str(), bytes) == 1;
    FUZZ_CHECK(ip.has_value() == (v4 || v6));
    if (ip) {
        FUZZ_CHECK((ip->family == IpAddress::Family::V4) == v4);
        FUZZ_CHECK(std::memcmp(ip->bytes.data(), bytes, v4 ? 4 : 16) == 0);
        const std::string canonical = ip_address_text(*ip);
        const std::optional<IpAddress> again = parse_ip_address(canonical);
        FUZZ_CHECK(again && *again == *ip);
        FUZZ_CHECK(ip_address_text(*again) == canonical);
    }

    std::vector<std::string> entries(1);
    for (char c : text) {
        if (c == '\n')
            entries.emplace_back();
        else
            entries.back().push_back(c);
    }
    const DnsServerCheck check = check_dns_servers(entries);
    if (check.error) return 0;
    FUZZ_CHECK(check.servers.size() <= kMaxDnsServers);
    for (std::size_t i = 0; i < check.servers.size(); ++i) {
        const std::optional<IpAddress> s = parse_ip_address(check.servers[i]);
        FUZZ_CHECK(s && ip_address_text(*s) == check.servers[i]);
        FUZZ_CHECK(!is_unspecified(*s) && !is_multicast(*s));
        for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(check.servers[j] != check.servers[i]);
    }
    (void)dns_change_script(check.servers);
    return 0;
}
