#pragma once
// Drive-C slimming: the junk locations without the privacy traces plus the
// usual Windows cache, error-report, crash-dump and prefetch folders, measured
// once per path and cleaned into the quarantine like the junk tool's rows.
#include <cstdint>

#include "backend/clean/junk.h"
#include "backend/clean/location_scan.h"

namespace brenvo {

// The eight locations appended after the junk table, without de-duplication.
// Those a protected folder stands in the way of are left out, as in
// junk_categories.
JunkLocations cdrive_extra_locations(SkippedLocations* skipped = nullptr);
// junk_categories and the extra locations in path order, each path once (the
// first in that order keeps its category).
JunkLocations cdrive_scan_locations(SkippedLocations* skipped = nullptr);

void on_scan_cdrive(const Backend& b);
void on_toggle_cdrive_item(const Backend& b, int row, bool checked);
void on_select_all_cdrive(const Backend& b, bool checked);
void on_clean_cdrive(const Backend& b);

void apply_cdrive_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                              const JunkScanOutcome& r);
void apply_cdrive_clean_result(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                               const JunkCleanOutcome& r);

}  // namespace brenvo
