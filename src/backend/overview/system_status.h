#pragma once
// System status samples: requested by the start-up, the status timer and the
// refresh button, taken on a worker, stored in AppState and shown; each
// applied sample also decides whether an automatic memory release starts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "core/bridge.h"
#include "core/status_records.h"

namespace brenvo {

enum class StatusRefreshMode : std::uint8_t { Startup = 0, Periodic = 1, Manual = 2 };

// A sample, or the failure text of a sampler that could not take one.
struct StatusResult {
    std::optional<SystemStatusSample> sample;
    std::string error;
};

// The automatic release waits this long after the last one it started.
constexpr std::chrono::seconds kAutoReleaseInterval{300};

// UI thread. Starts one worker; a Manual refresh also marks the busy state.
void start_status_refresh(const Backend& b, StatusRefreshMode mode);
// Worker body: takes the sample and posts apply_system_status.
void system_status_worker(const Backend& b, StatusRefreshMode mode);
// UI thread: stores the result, shows it, and starts an automatic release
// when the rule fires.
void apply_system_status(const Backend& b, const StatusResult& result, StatusRefreshMode mode);

// Whether a sample of `memory_percent` at monotonic time `now` starts an
// automatic release.
bool auto_release_due(const AppState& s, std::uint8_t memory_percent,
                      std::chrono::steady_clock::time_point now);
// The UI loop's monotonic time as the state stores it.
std::chrono::steady_clock::time_point ui_monotonic_now(const Backend& b);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_refresh_system_status(const Backend& b);
void on_refresh_status_tick(const Backend& b);

}  // namespace brenvo
