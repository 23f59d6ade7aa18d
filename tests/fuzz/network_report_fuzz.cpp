// The network report's JSON: never throws; a report that reads has every
// field filled (placeholders for the empty ones) with UTF-8 text, and a
// failure carries the reader's prefix.
#include "backend/network/network_info.h"
#include "base/unicode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace brenvo;
    const NetworkInfoResult r = parse_network_info(fuzz::as_text(data, size));
    if (!r.report) {
        FUZZ_CHECK(r.error.rfind("解析网络信息失败：", 0) == 0);
        return 0;
    }
    const NetworkInfoReport& n = *r.report;
    for (const std::string* f : {&n.status, &n.summary, &n.adapter_name, &n.adapter_type, &n.link_speed,
                                 &n.profile, &n.ipv4, &n.ipv6, &n.internal_ip, &n.gateway, &n.dns_servers,
                                 &n.public_ip, &n.mac_address, &n.wifi_info, &n.refreshed_at}) {
        FUZZ_CHECK(!f->empty());
        FUZZ_CHECK(is_valid_utf8(*f));
    }
    (void)network_status_level(n.status);
    return 0;
}
