#pragma once
// Types shared by the application state, the settings file and the features.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/registry_root.h"
#include "core/stored_path.h"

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

// One junk location found by a scan. The drive-C tool uses the same record.
struct JunkItem {
    std::string category;
    std::filesystem::path path;
    std::uint64_t size = 0;        // bytes, saturating
    std::uint64_t file_count = 0;  // files whose size was read

    bool operator==(const JunkItem&) const = default;
};
using CDriveItem = JunkItem;

// A leftover uninstall entry. All strings; the JSON names are the field names.
struct RegistryCleanupEntry {
    std::string name;
    std::string registry_root;    // "HKLM64", "HKLM32" or "HKCU"
    std::string registry_subkey;  // "Software\Microsoft\Windows\CurrentVersion\Uninstall\<key>"
    std::string reason;

    bool operator==(const RegistryCleanupEntry&) const = default;
};

struct LargeFileItem {
    std::string name;  // last path component; empty when not valid Unicode
    std::filesystem::path path;
    std::uint64_t size = 0;

    bool operator==(const LargeFileItem&) const = default;
};

// A folder a file scan walked, with the folder its path led to then (links in
// the path followed): a deletion finds a listed file again from it, and only
// while it still leads there.
struct FileScanRoot {
    std::filesystem::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileScanRoot&) const = default;
};

// One file of a duplicate group (the backend record; the window's row type
// of the same name lives in brenvo::ui::rows).
struct DuplicateEntry {
    std::string group_label;  // "重复组 " + group number
    std::string file_name;
    StoredPath path;                 // a scan lists tens of thousands of these
    std::uint64_t group_number = 0;  // 1-based
    std::uint64_t size = 0;
    bool keep = false;  // exactly one per group stays when the others go

    bool operator==(const DuplicateEntry&) const = default;
};

// Item count, file count and bytes of the last one-click or junk clean.
struct CleanTotals {
    std::uint64_t item_count = 0;
    std::uint64_t file_count = 0;
    std::uint64_t bytes = 0;

    bool operator==(const CleanTotals&) const = default;
};

// ---- Software and startup items -----------------------------------------

struct SoftwareItem {
    std::optional<std::uint32_t> estimated_size_kb;  // absent when missing, unreadable or 0
    std::string display_name;
    std::string display_version;
    std::string publisher;
    std::string uninstall_string;
    std::string quiet_uninstall_string;
    std::string install_location;
    std::string display_icon;
    std::string root_label;                   // "HKLM64", "HKLM32" or "HKCU"
    std::string registry_key;                 // "Software\Microsoft\Windows\CurrentVersion\Uninstall\<key>"
    std::optional<std::string> install_date;  // "%Y-%m-%d"
    std::int64_t install_time = 0;            // Unix seconds; 0 without a date

    bool operator==(const SoftwareItem&) const = default;
};

struct UninstallResult {
    SoftwareItem item;
    std::vector<std::filesystem::path> residue_paths;  // in path order
    std::uint64_t file_count = 0;
    std::uint64_t total_bytes = 0;
    bool registry_entry_remains = false;

    bool operator==(const UninstallResult&) const = default;
};

struct StartupApprovalLocation {
    RegistryRoot root = RegistryRoot::Hkcu;
    std::string subkey;
    std::string value_name;

    bool operator==(const StartupApprovalLocation&) const = default;
};

struct StartupRegistryLocation {
    RegistryRoot root = RegistryRoot::Hkcu;
    bool toggle_by_move = false;  // switching moves the value to or from the disabled store
    std::string subkey;
    std::string value_name;
    std::string value;        // the data as read, trimmed
    std::string disabled_id;  // store key name; equal to the item's id

    bool operator==(const StartupRegistryLocation&) const = default;
};

struct StartupFolderLocation {
    bool in_backup = false;  // the file lies in the disabled-startup folder
    std::filesystem::path path;
    std::filesystem::path backup_path;
    std::filesystem::path metadata_path;

    bool operator==(const StartupFolderLocation&) const = default;
};

using StartupLocation = std::variant<StartupRegistryLocation, StartupFolderLocation>;

struct StartupItem {
    std::string id;  // 16 lower-case hex digits
    std::string name;
    std::string command;
    std::string source;
    StartupLocation location;
    std::optional<StartupApprovalLocation> approval;
    bool enabled = false;
    bool can_toggle = true;

    bool operator==(const StartupItem&) const = default;
};

// ---- Network tools -------------------------------------------------------

struct NetworkInfoReport {
    std::string status;
    std::string summary;
    std::string adapter_name;
    std::string adapter_type;
    std::string link_speed;
    std::string profile;
    std::string ipv4;
    std::string ipv6;
    std::string internal_ip;
    std::string gateway;
    std::string dns_servers;
    std::string public_ip;
    std::string mac_address;
    std::string wifi_info;
    std::string refreshed_at;

    bool operator==(const NetworkInfoReport&) const = default;
};

enum DiagnosisState : std::uint32_t {
    kDiagnosisUnchecked = 0,
    kDiagnosisChecking = 1,
    kDiagnosisNormal = 2,
    kDiagnosisAbnormal = 3,
    kDiagnosisRepairing = 4,
    kDiagnosisRepaired = 5,
};

struct DiagnosisItem {
    std::string name;
    std::string description;
    std::string icon;
    std::string status_text;  // the state word
    std::string detail;
    std::string repair_label;
    std::string id;
    std::optional<std::string> repair_action;
    int group = 0;
    std::uint32_t state = kDiagnosisUnchecked;

    bool operator==(const DiagnosisItem&) const = default;
};

enum DnsRowState : std::uint32_t {
    kDnsUntested = 0,
    kDnsTesting = 1,
    kDnsUsable = 2,
    kDnsFailed = 3,
    kDnsApplied = 5,
};

struct DnsBenchmarkRow {
    std::string name;
    std::string primary;
    std::string secondary;
    std::string status_text;
    std::string detail;
    std::string icon;
    std::optional<std::uint32_t> latency_ms;
    std::uint32_t state = kDnsUntested;
    std::uint32_t accent = 0;
    bool fastest = false;

    bool operator==(const DnsBenchmarkRow&) const = default;
};

// The settings file's spelling of the enums (their variant names).
std::string_view page_name(Page p);
std::optional<Page> page_from_name(std::string_view name);
std::string_view dns_preset_name(DnsPreset p);
std::optional<DnsPreset> dns_preset_from_name(std::string_view name);

}  // namespace brenvo
