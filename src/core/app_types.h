#pragma once
// The frame's enums, shared by the application state, the settings file and
// the features. The records are in core/<feature>_records.h (the settings in
// core/settings_records.h, the status sample in core/status_records.h), so
// that a field added to one compiles the files that read it.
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

// The settings file's spelling of the enums (their variant names).
std::string_view page_name(Page p);
std::optional<Page> page_from_name(std::string_view name);
std::string_view dns_preset_name(DnsPreset p);
std::optional<DnsPreset> dns_preset_from_name(std::string_view name);

}  // namespace brenvo
