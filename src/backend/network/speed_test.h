#pragma once
// The speed test: one PowerShell script measures latency, jitter, DNS time
// and the download speed (eight parallel HTTPS streams from public mirrors)
// and prints a readable report followed by BRENVO_* marker lines; the worker
// reads the figures from the markers and the adapters from the report, and the
// result task shows them with a gauge whose scale follows the speed.
//
// The test has no run slot: starting one while another runs starts a second
// worker, each holding one count of running_tasks. The handler is
// on_start_speed_test.
#include <optional>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/bridge.h"

namespace brenvo {

// The script handed to PowerShell (before the runner's UTF-8 wrapper).
std::string_view speed_test_script();

struct SpeedTestOutcome {
    std::optional<double> mbps;
    std::optional<double> latency_ms;
    std::optional<double> jitter_ms;
    std::optional<double> dns_ms;
    std::string report;
    std::string adapter_text;
    std::optional<std::string> download_detail;

    bool operator==(const SpeedTestOutcome&) const = default;
};

// Success: the outcome; failure: the error text.
struct SpeedTestResult {
    std::optional<SpeedTestOutcome> outcome;
    std::string error;
};

// Reads the script's output (not empty once trimmed): the figures from their
// marker lines (a later line of a key replaces an earlier one; "-", an empty
// value or anything that is not a finite decimal number is absent), the
// adapters from the report, and the report without the markers.
SpeedTestOutcome parse_speed_test_output(std::string_view output);

// The adapter text of the report's lines before the markers: the adapters
// listed after "在线网卡：" joined with "；", a line with "获取失败" in the
// adapter part, or "未检测到在线网卡".
std::string speed_adapter_text(std::string_view output);

// The gauge's full scale: the first of 10, 20, 50, 100, 200, 500, 1000 not
// below the value, else 1000.
float speed_gauge_scale(float value);

// Worker body: runs the script hidden; a start failure is the system's text,
// output that is blank once trimmed "测速结果为空".
SpeedTestResult run_speed_test();

// UI thread, AppState locked: the figures, texts and gauge of the result; the
// run ends and every page is re-rendered.
void apply_speed_test_result(AppState& s, ui::MainWindow& w, const SpeedTestResult& result);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_start_speed_test(const Backend& b);

}  // namespace brenvo
