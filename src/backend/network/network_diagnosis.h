#pragma once
// The diagnosis view: six checks of the connection, each a short PowerShell
// script whose success or failure is the row's verdict, and the repairs of
// abnormal rows (one row, or every abnormal row at once), each followed by the
// row's check again.
//
// A diagnosis and a repair exclude each other and themselves through
// diagnosis_running and diagnosis_repairing; each run holds one count of
// running_tasks from its handler to its final task.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/bridge.h"
#include "core/command.h"
#include "core/network_records.h"

namespace brenvo {

// The body of a check's script (run inside the repair scripts' frame, which
// turns a thrown message into the error text); nullopt for an unknown id.
std::optional<std::string_view> diagnosis_check_script(std::string_view id);

// Runs a script body inside the frame, hidden, and waits: its output on exit
// code 0, else its error text.
CommandResult run_check_script(std::string_view body);
// The check of an item id; "未知网络诊断项：" + id for any other id.
CommandResult run_diagnosis_check(std::string_view id);

// A tool's output condensed for a row: the trimmed non-empty lines joined with
// "；", cut after 180 characters with "..."; "未返回详细信息" when nothing is
// left.
std::string diagnosis_detail_text(std::string_view text);

// Row `row` in state 2..5 with that state's word and the detail.
void set_diagnosis_state(AppState& s, std::size_t row, std::uint32_t state, std::string detail);

struct RepairTarget {
    std::string item_id;
    std::string repair_action;
    std::size_t row = 0;
    std::string name;

    bool operator==(const RepairTarget&) const = default;
};
// Every abnormal row with a repair action, in row order.
std::vector<RepairTarget> abnormal_repair_targets(const std::vector<DiagnosisItem>& rows);

struct RepairOutcome {
    bool failed = false;
    std::string text;
};
// Worker threads: runs the repair action, then the item's check again.
RepairOutcome repair_and_recheck(std::string_view repair_action, std::string_view item_id);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_repair_network(const Backend& b);
void on_repair_diagnosis_item(const Backend& b, int row);
void on_diagnose_network(const Backend& b);

}  // namespace brenvo
