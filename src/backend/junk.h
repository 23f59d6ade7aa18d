#pragma once
// The junk tool: the junk locations, their measurement, and the clean that
// moves their files into the quarantine. The location walk, the file mover and
// the scan stop are shared by the drive-C tool and the one-click clean.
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

#include "backend/progress.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "system/file_collector.h"

namespace brenvo {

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
// The junk category table, de-duplicated.
JunkLocations junk_categories();
// The three privacy-trace locations, not de-duplicated.
JunkLocations privacy_trace_categories();
// junk_categories followed by privacy_trace_categories: what the junk scan,
// the overview analysis and the one-click clean measure.
JunkLocations junk_scan_locations();

// Reports of a long run: done, total and a text. May be empty.
using JunkProgress = std::function<void(std::uint64_t done, std::uint64_t total, std::string_view text)>;

struct JunkScanOutcome {
    std::vector<JunkItem> items;  // largest first
    std::string error;            // empty on success
    bool ok() const { return error.empty(); }
};
// Measures every location in order; locations without data give no row.
// With a token, a set token ends the scan with "扫描已取消".
JunkScanOutcome scan_junk_locations(const JunkLocations& locations, const JunkProgress& report,
                                    const CancelToken* cancel);

// Files a clean of `targets` handles, for its progress.
std::uint64_t count_files_to_clean(const std::vector<JunkItem>& targets);

struct JunkCleanOutcome {
    std::string summary;  // "已隔离 N 个对象，失败 M 个；可在安全目录恢复：<batch>"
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

// Item count, sum of file counts and sum of sizes (saturating).
CleanTotals junk_item_totals(const std::vector<JunkItem>& items);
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

// The texts of one location scan's result (junk, drive C).
struct LocationScanTexts {
    std::uint32_t tool;              // cleanup tool page to show
    std::string_view failed;         // status and scan line on failure; log prefix + "："
    std::string_view done;           // scan line on success
    std::string_view nothing_found;  // status when no location holds anything
    std::string_view found_prefix;   // status: prefix, count, found_middle, size
    std::string_view found_middle;
};
using LocationScanWorker = void (*)(const Backend& b, RunTicket ticket);
using LocationScanApplier = void (*)(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                     const JunkScanOutcome& r);
// The body of a location scan's worker: scans `locations` with the run's
// cancel flag, reports progress through `progress` and posts the outcome to
// `apply` (a throw becomes the outcome's error).
void run_location_scan(const Backend& b, const RunTicket& ticket, const JunkLocations& locations,
                       ProgressApply progress, LocationScanApplier apply);

// Starts a location scan's worker; a worker that cannot start applies the
// failure result at once.
void start_location_scan_worker(const Backend& b, const RunTicket& ticket, LocationScanWorker worker,
                                LocationScanApplier apply);

// The shared result step of a location scan: drops a stale result, stores
// the items, sets the texts and the log line, ends the run, re-renders.
void apply_location_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const JunkScanOutcome& r, const LocationScanTexts& texts,
                                std::vector<JunkItem>& items, bool& scanned);
struct JunkCleanRun {
    std::vector<JunkItem> targets;
    SelectionKeys keys;
};
using LocationCleanApplier = void (*)(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                                      const JunkCleanOutcome& r);
struct LocationCleanTexts {
    std::uint32_t tool;               // cleanup tool page to show
    std::string_view nothing_status;  // status when no row is left to clean
    std::string_view nothing_log;     // INFO log line then
};
// The shared start of a location clean (junk, drive C): refuses while a scan
// or clean runs, takes the ticked rows (every row when none is ticked),
// counts the run and starts the worker, whose outcome goes to `apply`.
void start_location_clean(const Backend& b, std::vector<JunkItem> AppState::*items,
                          SelectionKeys AppState::*selection, const LocationCleanTexts& texts,
                          LocationCleanApplier apply);

void apply_junk_clean_progress(AppState& s, ui::MainWindow& w, std::uint64_t done, std::uint64_t total,
                               const std::string& text);
void apply_junk_clean_result(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                             const JunkCleanOutcome& r);

// The data root of the quarantine, as the handlers pass it to their workers.
std::filesystem::path junk_data_root();

}  // namespace brenvo
