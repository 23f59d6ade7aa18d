#pragma once
// The junk tool: the junk locations, their measurement, and the clean that
// moves their files into the quarantine. The location walk, the file mover and
// the scan stop are shared by the drive-C tool and the one-click clean; the
// handler steps around them are in location_scan.h.
//
// Locations come from the Windows environment of the platform layer only; on
// a machine where it is empty the tools find nothing, which is correct.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/frame/progress.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/clean_records.h"
#include "system/file_collector.h"

namespace brenvo {

class ProtectedFolders;

struct JunkLocation {
    std::string category;
    std::filesystem::path path;
    bool operator==(const JunkLocation&) const = default;
};
using JunkLocations = std::vector<JunkLocation>;

// Appends unless the canonical form of `path` is already in the list.
void add_junk_location(JunkLocations& list, std::string category, const std::filesystem::path& path);
// The six cache folders of every profile of one Chromium-type browser.
void browser_cache_subfolders(JunkLocations& list, std::string_view browser,
                              const std::filesystem::path& user_data);

// The WARN lines of the locations a table left out.
using SkippedLocations = std::vector<std::string>;
// Every table below leaves out a location that a variable set to one of the
// folders no clean takes (backend/clean/protected_folders.h) would make of
// it, such as a TEMP naming the profile or the drive's root, and says so in
// `skipped` (when given): the category, the variable with its value, the
// place and why.
//
// The junk category table, de-duplicated.
JunkLocations junk_categories(SkippedLocations* skipped = nullptr);
// The three privacy-trace locations, not de-duplicated.
JunkLocations privacy_trace_categories(SkippedLocations* skipped = nullptr);
// junk_categories followed by privacy_trace_categories: what the junk scan,
// the overview analysis and the one-click clean measure.
JunkLocations junk_scan_locations(SkippedLocations* skipped = nullptr);

// The rows of one location table and the variable each row's place comes
// from (the WARN line names it); the drive-C tool builds its own table so.
struct SourcedLocations {
    JunkLocations list;
    std::vector<std::string_view> variables;
    // The rows added since the last call come from `variable`.
    void from(std::string_view variable) { variables.resize(list.size(), variable); }
};
// The rows of the two tables above before the protected folders are taken out.
SourcedLocations junk_category_rows();
SourcedLocations privacy_trace_rows();
// The rule every table is held to, made for one run of checks: the tables
// of one scan go through one, so that each folder they compare is read once
// (backend/clean/protected_folders.h: FolderReads, and what it assumes).
ProtectedFolders location_protection();
// The rows no protected folder stands in the way of; a WARN line in
// `skipped` (when given) for each other one. The first form makes its own
// location_protection.
JunkLocations without_protected_locations(SourcedLocations rows, SkippedLocations* skipped);
JunkLocations without_protected_locations(SourcedLocations rows, SkippedLocations* skipped,
                                          const ProtectedFolders& protect);

// Reports of a long run: done, total and a text. May be empty.
using JunkProgress = std::function<void(std::uint64_t done, std::uint64_t total, std::string_view text)>;

struct LocationRows;
struct JunkScanOutcome {
    std::vector<JunkItem> items;  // largest first
    std::string error;            // empty on success
    SkippedLocations skipped;     // the locations left out before the scan
    // The items as the list the state takes, with the window's rows, made by
    // the worker; `items` is then empty (absent: the state copies `items`).
    std::shared_ptr<LocationRows> rows;
    bool ok() const { return error.empty(); }
};
// Measures every location in order; locations without data give no row.
// With a token, a set token ends the scan with "扫描已取消".
JunkScanOutcome scan_junk_locations(const JunkLocations& locations, const JunkProgress& report,
                                    const CancelToken* cancel);

// Files a clean of `targets` handles, for its progress.
std::uint64_t count_files_to_clean(const std::vector<JunkItem>& targets);

// One clean run: its targets and the selection keys of their rows; `tidied`
// when the result step has already swapped in the list without them.
struct JunkCleanRun {
    std::vector<JunkItem> targets;
    SelectionKeys keys;
    bool tidied = false;
};

struct JunkCleanOutcome {
    std::string summary;  // quarantine_summary of the moves
    std::string error;    // set when no batch folder could be made
    std::uint64_t moved = 0;
    std::uint64_t moved_bytes = 0;  // sizes of the moved files (saturating)
    std::uint64_t failed = 0;
    bool ok() const { return error.empty(); }
};
// Moves every regular file of the targets into one "junk-clean" batch folder
// under `data_root`. Folders are emptied (contents first, emptied sub-folders
// removed); a target folder itself stays.
JunkCleanOutcome clean_junk_items(const std::vector<JunkItem>& targets, const JunkProgress& report,
                                  const std::filesystem::path& data_root);

// What a clean of `locations` rows released: the rows, and the files and
// bytes it actually moved (a file that could not be moved frees nothing).
CleanTotals released_totals(std::uint64_t locations, const JunkCleanOutcome& clean);

// ---- Handlers and result tasks (UI thread)
void on_scan_junk(const Backend& b);
void on_stop_scan(const Backend& b);
void on_toggle_junk_item(const Backend& b, int row, bool checked);
void on_select_all_junk(const Backend& b, bool checked);
void on_clean_junk(const Backend& b);

void apply_junk_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                            const JunkScanOutcome& r);

void apply_junk_clean_result(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                             const JunkCleanOutcome& r);

}  // namespace brenvo
