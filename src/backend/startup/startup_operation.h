#pragma once
// One startup-item change as the windowed process hands it to the elevated
// helper: the record and its JSON form. A change is an object with one key,
// the variant's name ("Approved", "RegistryBackup", "FolderBackup"), holding
// the variant's fields in their fixed order; an absent approval is null;
// roots are "Hkcu", "Hklm64", "Hklm32". Readers take the keys in any order,
// ignore unknown keys and fail on a missing key, a wrong type or an unknown
// variant name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/app_types.h"
#include "core/startup_records.h"

namespace brenvo {

// Write the StartupApproved value.
struct StartupOperationApproved {
    StartupApprovalLocation approval;
    bool enabled = false;
    bool operator==(const StartupOperationApproved&) const = default;
};

// Move a Run value to or from the disabled store.
struct StartupOperationRegistryBackup {
    RegistryRoot root = RegistryRoot::Hkcu;
    std::string subkey;
    std::string value_name;
    std::string value;
    std::string disabled_id;
    std::optional<StartupApprovalLocation> approval;
    bool enabled = false;
    bool operator==(const StartupOperationRegistryBackup&) const = default;
};

// Move a startup-folder file to or from the disabled-startup folder.
struct StartupOperationFolderBackup {
    std::string id;
    std::string name;
    std::string source;
    std::filesystem::path path;
    std::filesystem::path backup_path;
    std::filesystem::path metadata_path;
    std::optional<StartupApprovalLocation> approval;
    bool enabled = false;
    bool operator==(const StartupOperationFolderBackup&) const = default;
};

using StartupOperation =
    std::variant<StartupOperationApproved, StartupOperationRegistryBackup, StartupOperationFolderBackup>;

// "Hkcu", "Hklm64", "Hklm32".
std::string_view registry_root_variant_name(RegistryRoot root);
std::optional<RegistryRoot> registry_root_from_variant_name(std::string_view name);

// Compact JSON in `json`, or the serialiser's text in `error` when a text or
// path is not valid Unicode.
struct StartupOperationJson {
    std::optional<std::string> json;
    std::string error;
};
StartupOperationJson serialize_startup_operation(const StartupOperation& op);

// The operation, or the parser's error text.
struct StartupOperationParse {
    std::optional<StartupOperation> operation;
    std::string error;
};
StartupOperationParse parse_startup_operation(std::string_view text);

// The record written beside a startup file moved into the disabled-startup
// folder: keys id, name, source, original_path, backup_path, in this order,
// all texts, indented by two blanks. Readers ignore unknown keys and refuse a
// missing key or a value that is not a text.
struct StartupFolderBackup {
    std::string id;
    std::string name;
    std::string source;
    std::string original_path;
    std::string backup_path;
    bool operator==(const StartupFolderBackup&) const = default;
};
// The largest record read: five texts, two of them paths.
inline constexpr std::uint64_t kStartupFolderBackupMaxBytes = 1u << 20;
StartupOperationJson serialize_startup_folder_backup(const StartupFolderBackup& record);
std::optional<StartupFolderBackup> parse_startup_folder_backup(std::string_view text);

// What the elevated helper answers: {"success":…,"message":…}.
struct ElevatedStartupResult {
    bool success = false;
    std::string message;
};
struct ElevatedStartupResultParse {
    std::optional<ElevatedStartupResult> result;
    std::string error;
};
ElevatedStartupResultParse parse_elevated_startup_result(std::string_view text);

}  // namespace brenvo
