#pragma once
// The repair page's actions: the confirmation dialog, the hidden run of each
// action's command line or script on a worker, and its result in the status
// line and the log. Repairs have no run slot: confirming a second action
// while one runs starts a second worker, and each holds one count of
// running_tasks until its result is applied.
#include <optional>
#include <string>
#include <string_view>

#include "backend/repair/repair_run.h"
#include "core/bridge.h"
#include "core/command.h"

namespace brenvo {

// cmd /C "chcp 65001 >nul & " + line: the console switches to UTF-8 first.
CommandSpec cmd_line_command(std::string_view line);

// What the action with that id runs; nullopt for an id of no action.
std::optional<CommandSpec> repair_command_spec(std::string_view id);

// Worker body: runs the action and posts its result.
void repair_action_worker(const Backend& b, const std::string& id, const std::string& title);

// UI thread: "<title> 已完成" or "修复失败" with the error in the log;
// running_tasks - 1 and every page re-rendered. Dropped when the window is gone.
void apply_repair_result(const Backend& b, const std::string& title, const CommandResult& result);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_cancel_repair_action(const Backend& b);
void on_run_repair_action(const Backend& b);
void on_request_repair_action(const Backend& b, int action);

}  // namespace brenvo
