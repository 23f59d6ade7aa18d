#pragma once
// What the settings file keeps.
#include <cstdint>
#include <string>

#include "core/app_types.h"

namespace brenvo {

struct SettingsData {
    bool auto_release_enabled = false;
    std::uint8_t auto_release_threshold = 82;
    bool dark_mode = false;
    bool minimize_to_tray = false;
    bool launch_on_startup = false;
    DnsPreset dns_preset = DnsPreset::Auto;
    std::string dns_custom_primary = "1.1.1.1";
    std::string dns_custom_secondary = "1.0.0.1";
    Page page = Page::Dashboard;

    bool operator==(const SettingsData&) const = default;
};

}  // namespace brenvo
