#pragma once
// The startup-items page (cleanup tool 6): what Windows starts at logon, read
// from the Run, RunOnce and policy Run keys of the user and of both machine
// views, the user's and the common startup folder, and the two stores of
// entries this program switched off (a registry key under HKCU and the
// "disabled-startup" folder beside the data root). An entry's on/off state
// is, where Windows keeps one, its StartupApproved value.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/startup/startup_operation.h"
#include "core/app_types.h"
#include "core/bridge.h"

namespace brenvo {

inline constexpr std::string_view kRunSubkey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunOnceSubkey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr std::string_view kPolicyRunSubkey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer\\Run";
inline constexpr std::string_view kApprovedRunSubkey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr std::string_view kApprovedRun32Subkey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32";
inline constexpr std::string_view kApprovedFolderSubkey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
// Under HKEY_CURRENT_USER: one subkey per registry value this program moved
// away, named by the entry's id, holding "Root", "Subkey", "Name", "Value".
inline constexpr std::string_view kDisabledStoreSubkey = "Software\\Brenvo\\DisabledStartup\\Registry";

// The first 16 lower-case hex digits of the SHA-256 of the text's bytes.
std::string startup_item_id(std::string_view text);

// Enabled unless the value's data begins with an odd byte (0x03, 0x07);
// a missing or unreadable key or value, or empty data, reads as enabled.
bool read_approval_state(const StartupApprovalLocation& location);

// Only for the Run key itself: HKCU and HKLM64 keep the state under
// StartupApproved\Run of their own root, HKLM32 under StartupApproved\Run32
// of the machine's 64-bit view. Absent for every other key.
std::optional<StartupApprovalLocation> approval_location_for(RegistryRoot root, std::string_view subkey,
                                                             std::string_view value_name);

struct StartupFolder {
    std::string label;  // "当前用户启动文件夹", "公共启动文件夹"
    std::filesystem::path folder;
    RegistryRoot approval_root = RegistryRoot::Hkcu;
    std::filesystem::path base;  // the folder of the variable (APPDATA, PROGRAMDATA) it lies in
};
// %APPDATA% and %PROGRAMDATA% (the Windows environment) each joined with
// Microsoft\Windows\Start Menu\Programs\Startup, in this order, each only when
// its variable names a folder.
std::vector<StartupFolder> startup_folders();

// "disabled-startup" in the data root's parent folder (brenvo itself).
std::filesystem::path disabled_startup_dir();
// The local application-data folder that folder lies in ("." when unknown).
std::filesystem::path disabled_startup_base();

// Why the elevated helper must not carry out `op`, or nullopt when it belongs
// to startup: an Approved value only under the three StartupApproved keys and
// with a value name without "\"; a registry move only of a value of the three
// Run keys of its root, with a store entry name without "\"; a file move only
// between a place directly in one of the startup folders and places directly
// in the disabled-startup folder. Requests and both stores can be written by
// any program of the user, so the helper checks every operation, and the
// list leaves out store records that fail the same rules.
std::optional<std::string> startup_operation_refusal(const StartupOperation& op);

// Every entry, sorted: enabled first, then by lower-cased name, then by
// source. Unreadable keys, values, folders and records are left out.
std::vector<StartupItem> enumerate_startup_items();

// ---- Results (UI thread, AppState locked)
void apply_startup_items(AppState& s, ui::MainWindow& w, std::vector<StartupItem> items);

}  // namespace brenvo
