#pragma once
// The installed programs and what an uninstall leaves behind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brenvo {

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

}  // namespace brenvo
