#pragma once
// Loading the installed-software inventory for the software page: the starter
// (declared below), the worker and the result task.
//
// A load has no request id and cannot be stopped: several may run at once and
// the last to arrive wins. It counts in running_tasks.
#include <vector>

#include "core/app_state.h"
#include "core/bridge.h"

namespace brenvo {

// Worker thread: reads the inventory and posts apply_software_list with it.
// The list is dropped when the UI loop or the window is gone.
void read_installed_software(const Backend& b);

// UI thread, AppState locked: the new list replaces the old one, the icon
// cache is emptied, the visible list is rebuilt (a selection no longer shown
// is dropped) with its first 40 rows, "软件列表已加载" with the log line
// "已重新加载软件列表", the run ends and every page is refreshed.
void apply_software_list(AppState& s, ui::MainWindow& w, std::vector<SoftwareItem> items);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.

// Starters other features call.
// The software inventory load (first load of the software page, reload).
void start_software_load(const Backend& b);

}  // namespace brenvo
