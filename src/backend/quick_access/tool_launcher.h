#pragma once
// The quick-access tiles (Windows tools and folders opened for the user) and
// the jump from the overview into Task Manager's performance page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bridge.h"
#include "platform/system_info.h"
#include "platform/window_input.h"

namespace brenvo {

struct ToolOpenResult {
    bool ok = false;
    std::string text;  // "已打开" + the title, or the error text
};

// The Windows system folder: SystemRoot + "\System32", with "C:\Windows" in
// place of SystemRoot when it is unset or not valid text.
std::string system_folder();

// Opens a management console file of tool `tool_index` through the shell.
// Failure: "打开" + title + "失败，ShellExecuteW=" + the shell's value.
ToolOpenResult shell_open_tool(const std::string& path, std::size_t tool_index);

// Opens tile `tool_index` (0..11): starts its program or hands its console
// file to the shell.
ToolOpenResult open_tool(std::size_t tool_index);

// Where the click on the performance entry of Task Manager's navigation
// column lands, for the window's rectangle and DPI (below 96, or 0 when it
// could not be read, counts as 96).
ScreenPoint task_manager_click_point(const ScreenRect& window, std::uint32_t dpi);

constexpr int kTaskManagerAttempts = 40;

// Up to 40 tries, 100 ms apart: find Task Manager's window, bring it to the
// front, and click its performance entry if the window is the one under the
// point; the cursor goes back where it was. Ends silently after the last try.
void open_task_manager_performance(WindowInput& input, WorkerClock& clock);
// With the platform's window services and the worker clock.
void open_task_manager_performance();

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_launch_tool(const Backend& b, int tile);
void on_open_task_manager(const Backend& b);

}  // namespace brenvo
