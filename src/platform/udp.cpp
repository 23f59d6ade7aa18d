// The parts of the UDP layer every system shares: address texts, the
// destination fence and the service switch. The sockets are in linux/.
#include "platform/udp.h"

#include <charconv>
#include <vector>

#include "base/unicode.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

#ifdef BRENVO_ALLOW_PUBLIC_UDP
constexpr bool kPublicHostsAllowed = true;
#else
constexpr bool kPublicHostsAllowed = false;
#endif

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t cut = text.find(sep, start);
        if (cut == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

bool parse_v4(std::string_view text, std::uint8_t* out) {
    std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string_view p = parts[i];
        if (p.empty() || p.size() > 3 || (p.size() > 1 && p[0] == '0')) return false;
        unsigned value = 0;
        for (char c : p) {
            if (!is_ascii_digit(c)) return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 255) return false;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

// Groups of one side of "::"; the IPv4 tail, allowed only as the address's
// last part, counts as two groups.
bool parse_v6_groups(std::string_view text, bool may_end_in_v4, std::vector<std::uint16_t>& groups) {
    if (text.empty()) return true;
    std::vector<std::string_view> parts = split(text, ':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view p = parts[i];
        if (may_end_in_v4 && i + 1 == parts.size() && p.find('.') != std::string_view::npos) {
            std::uint8_t v4[4];
            if (!parse_v4(p, v4)) return false;
            groups.push_back(static_cast<std::uint16_t>(v4[0] << 8 | v4[1]));
            groups.push_back(static_cast<std::uint16_t>(v4[2] << 8 | v4[3]));
            continue;
        }
        if (p.empty() || p.size() > 4) return false;
        unsigned value = 0;
        for (char c : p) {
            int h = hex_value(c);
            if (h < 0) return false;
            value = value * 16 + static_cast<unsigned>(h);
        }
        groups.push_back(static_cast<std::uint16_t>(value));
    }
    return true;
}

bool parse_v6(std::string_view text, std::array<std::uint8_t, 16>& out) {
    std::vector<std::uint16_t> head, tail;
    std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!parse_v6_groups(text, true, head) || head.size() != 8) return false;
    } else {
        if (text.find("::", gap + 1) != std::string_view::npos) return false;
        std::string_view left = text.substr(0, gap), right = text.substr(gap + 2);
        if (!parse_v6_groups(left, false, head) || !parse_v6_groups(right, true, tail)) return false;
        if (head.size() + tail.size() > 7) return false;
        head.resize(8 - tail.size(), 0);
        head.insert(head.end(), tail.begin(), tail.end());
    }
    for (std::size_t i = 0; i < 8; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(head[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(head[i] & 0xFF);
    }
    return true;
}

void append_decimal(std::string& out, unsigned v) {
    char buf[8];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_v4(std::string& out, const std::uint8_t* b) {
    for (int i = 0; i < 4; ++i) {
        if (i) out.push_back('.');
        append_decimal(out, b[i]);
    }
}

ServiceSlot<UdpService> g_udp_override;

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress ip;
    ip.bytes[0] = a;
    ip.bytes[1] = b;
    ip.bytes[2] = c;
    ip.bytes[3] = d;
    return ip;
}

IpAddress IpAddress::unspecified(Family family) {
    IpAddress ip;
    ip.family = family;
    return ip;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
    IpAddress ip;
    if (text.find(':') == std::string_view::npos) {
        if (!parse_v4(text, ip.bytes.data())) return std::nullopt;
        return ip;
    }
    ip.family = IpAddress::Family::V6;
    if (!parse_v6(text, ip.bytes)) return std::nullopt;
    return ip;
}

std::string ip_address_text(const IpAddress& a) {
    std::string out;
    if (a.family == IpAddress::Family::V4) {
        append_v4(out, a.bytes.data());
        return out;
    }
    bool mapped = a.bytes[10] == 0xFF && a.bytes[11] == 0xFF;
    for (int i = 0; i < 10 && mapped; ++i) mapped = a.bytes[i] == 0;
    if (mapped) {
        out = "::ffff:";
        append_v4(out, a.bytes.data() + 12);
        return out;
    }
    std::uint16_t g[8];
    for (int i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>(a.bytes[2 * i] << 8 | a.bytes[2 * i + 1]);
    int best = -1, best_len = 1;  // a single zero group is written out
    for (int i = 0; i < 8;) {
        if (g[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && g[j] == 0) ++j;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += "::";
            i += best_len - 1;
            continue;
        }
        if (i && i != best + best_len) out.push_back(':');
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            int nibble = (g[i] >> shift) & 0xF;
            if (nibble || started || shift == 0) {
                out.push_back(kHex[nibble]);
                started = true;
            }
        }
    }
    return out;
}

bool is_loopback(const IpAddress& a) {
    if (a.family == IpAddress::Family::V4) return a.bytes[0] == 127;
    for (int i = 0; i < 15; ++i)
        if (a.bytes[i]) return false;
    return a.bytes[15] == 1;
}

bool is_unspecified(const IpAddress& a) {
    int n = a.family == IpAddress::Family::V4 ? 4 : 16;
    for (int i = 0; i < n; ++i)
        if (a.bytes[i]) return false;
    return true;
}

bool is_multicast(const IpAddress& a) {
    if (a.family == IpAddress::Family::V4) return (a.bytes[0] & 0xF0) == 0xE0;
    return a.bytes[0] == 0xFF;
}

UdpService& udp_service() {
    return g_udp_override.or_else(system_udp_service);
}

void set_udp_service_for_testing(UdpService* service) {
    g_udp_override.install(service);
}

bool udp_destination_allowed(const IpAddress& to) {
    return kPublicHostsAllowed || is_loopback(to);
}

UdpError udp_refusal(const IpAddress& to) {
    return UdpError{UdpError::Kind::Refused, "本构建不向本机以外的地址发送 UDP 数据：" + ip_address_text(to)};
}

}  // namespace brenvo
