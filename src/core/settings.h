#pragma once
// The settings file (settings.json) and the start-with-Windows value.
//
// Reading is strict: every key but `dark_mode` is required, a key given twice,
// a wrong type, a threshold outside 0..255 or an unknown variant name fails
// the whole read, and a failed read gives all defaults, silently.
//
// Saving goes through one writer per process: each save hands over a whole
// snapshot; the writer thread writes the newest snapshot it holds to a
// temporary file in the same folder and renames it onto settings.json, so the
// file is always one complete snapshot and the last save wins. Each save's
// completion callback runs on the writer thread (post it to the UI thread)
// with nullopt on success or the error text; a save overtaken by a newer one
// before it was written completes with the newer one's outcome.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_types.h"
#include "core/settings_records.h"

namespace brenvo {

// "brenvo/settings.json" under the roaming application-data folder, or the
// bare "settings.json" (working directory) when that folder is unknown.
std::filesystem::path settings_file_path(const std::optional<std::filesystem::path>& roaming_app_data);
// The same from the known folder RoamingAppData.
std::filesystem::path settings_file_path();

// The file's text: two-space indent, keys in their fixed order, no line
// break after the closing brace.
std::string serialize_settings(const SettingsData& settings);
// Strict parse of the file's text; nullopt when it does not hold valid
// settings. No page correction.
std::optional<SettingsData> parse_settings(std::string_view text);
// The largest settings file read: nine short values take a few hundred
// bytes, so a larger file is a damaged one and loads as all defaults, as
// fast as a missing one.
inline constexpr std::uint64_t kSettingsFileMaxBytes = 1u << 20;
// Reads the file: the parsed settings with the shown page corrected (Memory
// and Settings become Dashboard, Dns becomes Network), or all defaults.
SettingsData load_settings_file(const std::filesystem::path& path);
// What the setup reads at start: load_settings_file, then `launch_on_startup`
// turned on when the Run value "Brenvo" holds a non-blank text.
SettingsData load_startup_settings(const std::filesystem::path& path);

using SettingsSaveDone = std::function<void(const std::optional<std::string>& error)>;
// Queues the snapshot for the writer and returns at once. When no writer
// thread can be started, the save (with any queued before it) completes at
// once, on the calling thread, with the system's error text; nothing is left
// queued, so the next save starts afresh and the wait below never hangs.
void save_settings(const SettingsData& snapshot, const std::filesystem::path& path,
                   SettingsSaveDone done = {});
// Blocks until every save queued so far has been written (or has failed).
void wait_for_settings_saves();
// The next `count` starts of the writer thread fail as the system refuses a
// thread (not enough memory).
void fail_next_settings_writer_starts_for_testing(int count = 1);
// The next `count` writes fail with the Windows error `code` (e.g. 112, disk
// full) after the temporary file was opened; the old file stays.
void fail_next_settings_writes_for_testing(int code, int count = 1);

// Status text and ERROR log text of a failed save, for the caller to show.
constexpr std::string_view kSettingsSaveFailedStatus = "设置保存失败";
constexpr std::string_view kSettingsSaveFailedLogPrefix = "设置保存失败：";

// ---- Start with Windows: the string value "Brenvo" of the per-user Run key.
constexpr std::string_view kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kRunValueName = "Brenvo";
// True when the value exists and its text is not blank.
bool autostart_value_present();
// On: stores the executable's path in double quotes; off: deletes the value
// (a missing value counts as deleted). nullopt on success, else the system's
// error text.
std::optional<std::string> write_autostart_value(bool on, const std::string& executable_path);

}  // namespace brenvo
