#pragma once
// The overview's two junk features: the one-click clean (scan and clean every
// junk location without review; also started by a double tap of Ctrl) and the
// temporary-file analysis that fills the overview's clean card and junk list.
#include <chrono>
#include <cstdint>
#include <string>

#include "backend/clean/junk.h"

namespace brenvo {

// The one-click clean lasts at least this long, so its animation is seen.
inline constexpr std::chrono::milliseconds kQuickCleanMinimum{850};

// UI thread. Ignored while a one-click clean runs.
void start_quick_clean(const Backend& b);
// UI thread. Ignored while the analysis, a one-click clean or a tool scan runs.
void start_temp_analysis(const Backend& b);

void on_scan_and_clean_junk(const Backend& b);
void on_analyze_temp_files(const Backend& b);
void on_cancel_overview_scan(const Backend& b);

struct QuickCleanOutcome {
    CleanTotals totals;        // locations handled; files and bytes actually moved
    std::string text;          // the clean's summary, or the nothing-found text
    std::string error;         // set when no batch folder could be made
    SkippedLocations skipped;  // the locations left out before the scan
    bool ok() const { return error.empty(); }
};
// The worker's body: scan, clean, and wait out the minimum duration on the
// worker clock (platform/system_info.h).
QuickCleanOutcome run_quick_clean(const std::filesystem::path& data_root);

void apply_quick_clean_result(AppState& s, ui::MainWindow& w, const QuickCleanOutcome& r);
void apply_temp_analysis_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const JunkScanOutcome& r);

}  // namespace brenvo
