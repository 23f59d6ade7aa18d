#pragma once
// Progress reporters: callables made on the UI thread when a worker starts and
// called by the worker with its counts and a text. Each call hands the values
// to one task on the UI thread, where the feature's apply function checks that
// the run is still current, writes the state and re-renders.
//
// A reporter never blocks and never floods the UI thread: while its previous
// task is still waiting, a new call posts nothing and only replaces the newest
// values that task applies after its own. So at most one task per reporter is
// queued, the first report of a run is applied as reported, and the last
// report is always applied, before any result task posted after it.
// After the UI loop has ended a call drops the report and returns normally.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge.h"

namespace brenvo {

struct ProgressReport {
    std::optional<std::uint64_t> request_id;  // scan reporters only
    std::uint64_t done = 0;
    std::uint64_t total = 0;  // the download reporter puts its percentage in `done`, total 100
    std::string text;
};

// UI thread, window present, AppState locked by the task.
using ProgressApply = std::function<void(AppState&, ui::MainWindow&, const ProgressReport&)>;

class ProgressReporter {
public:
    ProgressReporter() = default;
    // `request_id` is the run's id for the scan reporters, absent for the others.
    ProgressReporter(Backend backend, std::optional<std::uint64_t> request_id, ProgressApply apply);

    // Worker thread, any rate.
    void operator()(std::uint64_t done, std::uint64_t total, std::string_view text) const;
    // The registry scan: one step per root, always of 3.
    void step_of_three(std::uint64_t done, std::string_view text) const { (*this)(done, 3, text); }

    explicit operator bool() const { return static_cast<bool>(shared_); }

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

ProgressReporter make_scan_reporter(const Backend& backend, std::uint64_t request_id, ProgressApply apply);
ProgressReporter make_plain_reporter(const Backend& backend, ProgressApply apply);

// Helpers for the feature tasks.
// text + "（" + done + "/" + total + "）"; the plain text when total is 0.
std::string progress_text_with_counts(std::string_view text, std::uint64_t done, std::uint64_t total);
// min(1, done / total); 0 when total is 0.
float progress_fraction(std::uint64_t done, std::uint64_t total);
// A tool scan's report is current while its id is the scan slot's and a scan runs.
bool scan_report_is_current(const AppState& s, const ProgressReport& r);
// An overview analysis report is current while its id is the overview's and it runs.
bool overview_report_is_current(const AppState& s, const ProgressReport& r);
// The common tool-scan task: when current, scan_progress and scan_status_text
// from the counts, then push_shell_state. Returns whether it was applied.
bool apply_tool_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r);

}  // namespace brenvo
