#pragma once
// Types of the frame shared by the application state, the settings file and
// the features. Each feature's own records are in core/<feature>_records.h,
// so that a field added to one compiles the files that read it.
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

// The cleanup tool page that is open; None shows the clean hub.
enum class CleanupTool : std::uint8_t { None, Junk, Registry, CDrive, LargeFiles, Duplicates, StartupItems };

// The network view that is shown; Home holds the four tool cards.
enum class NetworkView : std::uint8_t { Home, Information, Diagnosis, Dns, SpeedTest };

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

// ---- System status -------------------------------------------------------

struct SystemStatusSample {
    std::uint64_t total_memory = 0;
    std::uint64_t used_memory = 0;  // total minus available
    std::uint64_t available_memory = 0;
    std::uint64_t process_count = 0;
    std::uint8_t memory_percent = 0;
    std::uint8_t cpu_percent = 0;
    std::uint8_t gpu_percent = 0;  // no GPU counter is read: always 0

    bool operator==(const SystemStatusSample&) const = default;
};

// ---- Cleaning ------------------------------------------------------------

// Item count, file count and bytes of the last one-click or junk clean.
struct CleanTotals {
    std::uint64_t item_count = 0;
    std::uint64_t file_count = 0;
    std::uint64_t bytes = 0;

    bool operator==(const CleanTotals&) const = default;
};

// The settings file's spelling of the enums (their variant names).
std::string_view page_name(Page p);
std::optional<Page> page_from_name(std::string_view name);
std::string_view dns_preset_name(DnsPreset p);
std::optional<DnsPreset> dns_preset_from_name(std::string_view name);

}  // namespace brenvo
