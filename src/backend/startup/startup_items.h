#pragma once
// The startup-items page (cleanup tool 6): what Windows starts at logon, read
// from the Run, RunOnce and policy Run keys of the user and of both machine
// views, the user's and the common startup folder, and the stores of entries
// this program switched off. An entry's on/off state is, where Windows keeps
// one, its StartupApproved value.
//
// There are two stores, each a registry key and a folder. The user's (under
// HKCU, and "disabled-startup" beside the data root) keeps the user's own
// entries. The machine's (under HKLM, and "Brenvo\disabled-startup" under
// %PROGRAMDATA%) keeps the entries of machine locations, and only
// administrators can change it: the elevated helper restores a value or a
// file into a place that starts it for every user, so what it restores must
// come from a place no program of the user can write.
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
// Under HKEY_CURRENT_USER (the user's store) and HKEY_LOCAL_MACHINE's 64-bit
// view (the machine's): one subkey per registry value this program moved
// away, named by the entry's id, holding "Root", "Subkey", "Name", "Value".
inline constexpr std::string_view kDisabledStoreSubkey = "Software\\Brenvo\\DisabledStartup\\Registry";

enum class StartupStore { User, Machine };
// Hkcu for the user's store, Hklm64 for the machine's.
RegistryRoot disabled_store_root(StartupStore store);

// A value as a registry store keeps it.
struct DisabledRegistryEntry {
    RegistryRoot root = RegistryRoot::Hkcu;
    std::string subkey, name, value;
};
// The entry `id` of a registry store; absent when it is missing or unusable
// ("Root" not one of "HKCU", "HKLM64", "HKLM32", or a text blank).
std::optional<DisabledRegistryEntry> read_disabled_entry(StartupStore store, std::string_view id);

// The ids the list gives a value of a Run key and a file of a startup folder.
std::string registry_entry_id(RegistryRoot root, std::string_view subkey, std::string_view value_name);
std::string folder_entry_id(const std::filesystem::path& file);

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
    std::filesystem::path base;               // the folder of the variable (APPDATA, PROGRAMDATA) it lies in
    StartupStore store = StartupStore::User;  // where its files go when moved away
};
// %APPDATA% and %PROGRAMDATA% (the Windows environment) each joined with
// Microsoft\Windows\Start Menu\Programs\Startup, in this order, each only when
// its variable names a folder.
std::vector<StartupFolder> startup_folders();

// "disabled-startup" in the data root's parent folder (brenvo itself).
std::filesystem::path disabled_startup_dir();
// The local application-data folder that folder lies in ("." when unknown).
std::filesystem::path disabled_startup_base();

// The folder of a store and the folder below which no component of its path
// may be a link or a mount point. The machine's is "Brenvo\disabled-startup"
// in %PROGRAMDATA% (absent without it), made by the elevated helper.
struct StartupFileStore {
    std::filesystem::path folder, base;
};
std::optional<StartupFileStore> startup_file_store(StartupStore store);

// The store that keeps what `op` moves: the machine's for a value under
// HKLM and for a file of the common startup folder, else the user's.
StartupStore startup_store_of(const StartupOperation& op);

// Why the elevated helper must not carry out `op`, or nullopt when it belongs
// to startup: an Approved value only under the three StartupApproved keys and
// with a value name without "\"; a registry move only of a value of the three
// Run keys of its root, with a store entry name without "\"; a file move only
// between a place directly in one of the startup folders and places directly
// in the folder of its store. A value or a file moved into the machine's
// store keeps the id the list gives it, and a file's record there is named
// by that id, so that an entry of that store can hold nothing but its own
// item. Requests and the user's store can be written by any program of the
// user, so the helper checks every operation, and the list leaves out store
// records that fail the same rules. What is in the stores themselves is
// checked where it is read (startup_switch.h).
std::optional<std::string> startup_operation_refusal(const StartupOperation& op);

// Every entry, sorted: enabled first, then by lower-cased name, then by
// source. Unreadable keys, values, folders and records are left out.
std::vector<StartupItem> enumerate_startup_items();

// ---- Results (UI thread, AppState locked)
void apply_startup_items(AppState& s, ui::MainWindow& w, std::vector<StartupItem> items);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_load_startup_items(const Backend& b);

}  // namespace brenvo
