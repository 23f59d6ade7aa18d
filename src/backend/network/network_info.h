#pragma once
// The network information view's report: one PowerShell script gathers the
// connection in use (adapter, addresses, gateway, DNS, Wi-Fi, public IPv4 and
// IPv6) and prints it as one JSON object; a worker runs it and parses the
// object strictly, and the result task stores the report with its style level.
//
// At most one read runs at a time (network_info_running); it counts in
// running_tasks and cannot be stopped. The starter, start_network_info_read,
// and the refresh handler are declared below.
#include <optional>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/bridge.h"
#include "core/network_records.h"

namespace brenvo {

// The script handed to PowerShell (before the runner's UTF-8 wrapper).
std::string_view network_info_script();

// Success: the report; failure: the error text the view shows and, for the
// log only, the JSON reader's own words.
struct NetworkInfoResult {
    std::optional<NetworkInfoReport> report;
    std::string error;
    std::string detail;
};

// The script's output as one JSON object whose keys are the report's field
// names: a missing key or null is an empty field, unknown keys are ignored,
// any other value than a string fails. Empty and blank fields then read as
// their placeholders (refreshed_at as the current local time). A failure is
// "解析网络信息失败：" and its kind in our words ("第 1 行第 1 列不是有效的
// JSON"), the reader's text in `detail`. Never throws.
NetworkInfoResult parse_network_info(std::string_view output);

// Worker body: runs the script hidden and parses what it printed; a start
// failure is the system's text.
NetworkInfoResult read_network_info();

// Style level of a status text: 1 reachable, 2 to be confirmed, 3 not
// configured or failed, 4 not read yet, 0 otherwise.
std::uint32_t network_status_level(std::string_view status);

// The report the view shows after a failed read with error text `error`.
NetworkInfoReport network_failure_report(const std::string& error);

// UI thread, AppState locked: stores the report (or the failure report), the
// level, the status line and a log entry; the read ends and every page is
// re-rendered.
void apply_network_info_result(AppState& s, ui::MainWindow& w, const NetworkInfoResult& result);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_refresh_network_info(const Backend& b);

// Starters other features call.
// The network information read (opening the information view).
void start_network_info_read(const Backend& b);

}  // namespace brenvo
