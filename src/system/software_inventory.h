#pragma once
// The installed programs as the uninstall registry keys list them, and the
// name matching that ties a program to its files.
//
// The entries come from Software\Microsoft\Windows\CurrentVersion\Uninstall of
// the machine's 64-bit view, its 32-bit view and the current user, in that
// order. Reading never fails: keys and values that cannot be read are left out
// or read as empty. Safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_types.h"
#include "core/software_records.h"

namespace brenvo {

inline constexpr std::string_view kUninstallKeyPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Every listed program: entries with NoRemove 1, a blank DisplayName or no
// uninstall command left out; newest install first, equal times by name in
// Unicode lower case.
std::vector<SoftwareItem> read_software_inventory();
// Every Uninstall key of the three views as it reads, in registry order,
// the ones the list leaves out included: what other programs still keep.
std::vector<SoftwareItem> read_every_uninstall_entry();

// The install date of an entry: "%Y-%m-%d" and Unix seconds (UTC).
struct InstallDate {
    std::string date;
    std::int64_t time = 0;
    bool operator==(const InstallDate&) const = default;
};
// From the InstallDate value: its ASCII digits, the first eight read as year,
// month and day; absent when there are fewer or they are no calendar date.
std::optional<InstallDate> install_date_from_text(std::string_view text);
// From the key's last-write time (FILETIME, UTC): that day, the time being its
// midnight plus the time of day. Absent for 0 (no time recorded) and for
// times Windows cannot turn into a calendar date.
std::optional<InstallDate> install_date_from_filetime(std::uint64_t filetime);
// The text's date, else the last-write time's, else absent.
std::optional<InstallDate> install_date_of(std::string_view install_date_text,
                                           std::optional<std::uint64_t> last_write);

// The inventory's order: install_time descending, then the lower-cased name.
void sort_software_inventory(std::vector<SoftwareItem>& items);

// Letters and digits of any script, each in its full lower-case form;
// everything else (blanks, punctuation, symbols) dropped.
std::string normalize_program_name(std::string_view name);

// How well a file's name fits a program (the icon lookup orders candidate
// files by these fields).
struct ProgramFileMatch {
    std::string stem;          // file name without its last extension, lower-cased
    bool auxiliary = false;    // an uninstaller, setup, updater, helper, crash reporter or service
    int match_class = 2;       // 0 same normalised name, 1 one contains the other, 2 neither or no stem
    std::size_t distance = 0;  // difference of the normalised names' byte lengths
    bool operator==(const ProgramFileMatch&) const = default;
};
// `candidate` may be written with "\" or "/" separators.
ProgramFileMatch program_file_match(const SoftwareItem& item, std::string_view candidate);
ProgramFileMatch program_file_match(const SoftwareItem& item, const std::filesystem::path& candidate);

}  // namespace brenvo
