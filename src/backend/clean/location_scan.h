#pragma once
// What the location tools share around the junk engine: the junk tool, the
// drive-C tool and the overview's analysis and one-click clean start their
// scans, deliver their results and start their cleans through these steps.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "backend/clean/junk.h"
#include "backend/frame/progress.h"
#include "backend/frame/ticked_list.h"
#include "core/app_state.h"
#include "core/bridge.h"

namespace brenvo {

// Every row of a location list can be ticked.
inline bool location_row_can_tick(const JunkItem&) {
    return true;
}

// The data root of the quarantine, as the handlers pass it to their workers.
std::filesystem::path junk_data_root();

// The texts of one location scan's result (junk, drive C).
struct LocationScanTexts {
    CleanupTool tool;                // cleanup tool page to show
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
// cancel flag, reports progress through `progress` and posts the outcome,
// with the WARN lines of the locations the table left out, to `apply` (a
// throw becomes the outcome's error).
void run_location_scan(const Backend& b, const RunTicket& ticket, const JunkLocations& locations,
                       SkippedLocations skipped, ProgressApply progress, LocationScanApplier apply);

// Worker: the list a scan's outcome gives the state, and its rows.
void prepare_location_rows(JunkScanOutcome& out);
// UI thread: `items` := the outcome's list, with the rows the worker made
// given to the window (`tool` names the list).
void take_location_list(AppState& s, ui::MainWindow& w, const JunkScanOutcome& r, CleanupTool tool,
                        Shared<std::vector<JunkItem>>& items);

// One WARN entry per location a table left out.
void log_skipped_locations(AppState& s, const SkippedLocations& skipped);

// Starts a location scan's worker; a worker that cannot start applies the
// failure result at once.
void start_location_scan_worker(const Backend& b, const RunTicket& ticket, LocationScanWorker worker,
                                LocationScanApplier apply);

// The shared result step of a location scan: drops a stale result, stores
// the items, sets the texts and the log line, ends the run, re-renders.
void apply_location_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const JunkScanOutcome& r, const LocationScanTexts& texts,
                                Shared<std::vector<JunkItem>>& items, bool& scanned);

using LocationCleanApplier = void (*)(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                                      const JunkCleanOutcome& r);
struct LocationCleanTexts {
    CleanupTool tool;                 // cleanup tool page to show
    std::string_view nothing_status;  // status when no row is left to clean
    std::string_view nothing_log;     // INFO log line then
};
// The shared start of a location clean (junk, drive C): refuses while a scan
// or clean runs, counts the run and starts the worker. The worker takes the
// ticked rows of the list as it was at the click (every row when none is
// ticked), cleans them and works out the list without them; the result step
// swaps that list in before `apply` runs (JunkCleanRun::tidied), unless the
// list was replaced meanwhile. A selection whose every key is stale leaves
// nothing to clean: the run ends with the nothing texts.
void start_location_clean(const Backend& b, const TickedList<JunkItem>& list, const LocationCleanTexts& texts,
                          LocationCleanApplier apply);

// The old way of a clean's result, where the list changed meanwhile: the
// run's rows leave the list the state has now.
void remove_cleaned_rows(Shared<std::vector<JunkItem>>& items, const SelectionKeys& keys);

}  // namespace brenvo
