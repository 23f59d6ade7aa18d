#pragma once
// The startup items and where each is switched.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "base/registry_root.h"

namespace brenvo {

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

}  // namespace brenvo
