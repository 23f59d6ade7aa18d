#include "core/app_types.h"

#include <array>

namespace brenvo {
namespace {
constexpr std::array<std::string_view, 10> kPageNames = {"Dashboard", "Memory",  "QuickAccess", "Cleaner",
                                                         "Uninstall", "Repair",  "Network",     "Dns",
                                                         "Logs",      "Settings"};
constexpr std::array<std::string_view, 7> kDnsPresetNames = {"Auto",   "Cloudflare", "Google", "Quad9",
                                                             "Aliyun", "Tencent",    "Custom"};
}  // namespace

std::string_view page_name(Page p) {
    return kPageNames[static_cast<std::size_t>(p)];
}

std::optional<Page> page_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kPageNames.size(); ++i)
        if (kPageNames[i] == name) return static_cast<Page>(i);
    return std::nullopt;
}

std::string_view dns_preset_name(DnsPreset p) {
    return kDnsPresetNames[static_cast<std::size_t>(p)];
}

std::optional<DnsPreset> dns_preset_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kDnsPresetNames.size(); ++i)
        if (kDnsPresetNames[i] == name) return static_cast<DnsPreset>(i);
    return std::nullopt;
}

}  // namespace brenvo
