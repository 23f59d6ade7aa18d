#pragma once
// What the cleanup tools and the file scans find.
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/stored_path.h"

namespace brenvo {

// Item count, file count and bytes of the last one-click or junk clean.
struct CleanTotals {
    std::uint64_t item_count = 0;
    std::uint64_t file_count = 0;
    std::uint64_t bytes = 0;

    bool operator==(const CleanTotals&) const = default;
};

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

}  // namespace brenvo
