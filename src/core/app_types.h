#pragma once
// Types shared by the application state, the settings file and the features.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// Index order is part of the settings file and the window's page switching.
enum class Page : std::uint8_t {
    Dashboard,
    Memory,
    QuickAccess,
    Cleaner,
    Uninstall,
    Repair,
    Network,
    Dns,
    Logs,
    Settings,
};

enum class DnsPreset : std::uint8_t { Auto, Cloudflare, Google, Quad9, Aliyun, Tencent, Custom };

enum class RegistryRoot : std::uint8_t { Hkcu, Hklm64, Hklm32 };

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

std::string_view page_name(Page p);
std::optional<Page> page_from_name(std::string_view name);
std::string_view dns_preset_name(DnsPreset p);
std::optional<DnsPreset> dns_preset_from_name(std::string_view name);

}  // namespace brenvo
