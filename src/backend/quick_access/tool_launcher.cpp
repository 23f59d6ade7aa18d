#include "backend/quick_access/tool_launcher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/quick_access/tool_catalogue.h"
#include "base/unicode.h"
#include "core/log.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/win_env.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kControlPanelTile = 2;

std::int32_t clamp_to_int32(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

std::int32_t offset_point(std::int32_t origin, std::int32_t offset) {
    std::int64_t v = static_cast<std::int64_t>(origin) + offset;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::string title_of(std::size_t tool_index) {
    return std::string(tool_catalogue()[tool_index].title);
}

// One try of the jump; true when the click went through.
bool click_performance_entry(WindowInput& input, WorkerClock& clock) {
    auto window = input.find_window("TaskManagerWindow");
    if (!window) return false;
    auto rect = input.window_rect(*window);
    if (!rect) return false;
    std::int64_t width = static_cast<std::int64_t>(rect->right) - rect->left;
    std::int64_t height = static_cast<std::int64_t>(rect->bottom) - rect->top;
    if (width < 240 || height < 240) return false;
    // A window that did not come forward may be covered where the entry is;
    // a click there would land in whatever covers it.
    if (!input.bring_to_front(*window)) return false;
    clock.sleep_for(120ms);
    ScreenPoint target = task_manager_click_point(*rect, input.window_dpi(*window));
    if (input.top_level_window_at(target) != window) return false;
    auto saved = input.cursor_position();
    if (!input.set_cursor_position(target)) return false;
    unsigned sent = input.send_left_click();
    if (saved) input.set_cursor_position(*saved);
    return sent == 2;
}

}  // namespace

std::string system_folder() {
    std::optional<std::string> root = windows_environment().get("SystemRoot");
    std::string folder = root && is_valid_utf8(*root) ? *root : std::string("C:\\Windows");
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder.push_back('\\');
    folder += "System32";
    return folder;
}

ToolOpenResult shell_open_tool(const std::string& path, std::size_t tool_index) {
    ShellExecuteResult r = shell().execute("open", path, "", "", kSwShowNormal);
    if (r.ok()) return {true, "已打开" + title_of(tool_index)};
    return {false, "打开" + title_of(tool_index) + "失败，ShellExecuteW=" + std::to_string(r.value)};
}

ToolOpenResult open_tool(std::size_t tool_index) {
    const ToolEntry& tool = tool_catalogue()[tool_index];
    std::string folder = system_folder();
    if (tool.open == ToolOpen::SystemConsole)
        return shell_open_tool(folder + "\\" + std::string(tool.argument), tool_index);
    ProcessStart start;
    start.program = tool.program;
    if (!tool.argument.empty()) start.args.emplace_back(tool.argument);
    if (auto error = start_process_detached(start)) return {false, error->text()};
    return {true, "已打开" + title_of(tool_index)};
}

ScreenPoint task_manager_click_point(const ScreenRect& window, std::uint32_t dpi) {
    double scale = static_cast<double>(std::max<std::uint32_t>(dpi, 96)) / 96.0;
    return ScreenPoint{offset_point(window.left, clamp_to_int32(std::round(32.0 * scale))),
                       offset_point(window.top, clamp_to_int32(std::round(156.0 * scale)))};
}

void open_task_manager_performance(WindowInput& input, WorkerClock& clock) {
    for (int attempt = 0; attempt < kTaskManagerAttempts; ++attempt) {
        if (click_performance_entry(input, clock)) return;
        clock.sleep_for(100ms);
    }
}

void open_task_manager_performance() {
    open_task_manager_performance(window_input(), worker_clock());
}

void on_launch_tool(const Backend& b, int tile) {
    // Read as unsigned, so negative indexes are out of range too.
    std::size_t index = static_cast<unsigned>(tile);
    if (index >= kToolCount) index = kControlPanelTile;
    ToolOpenResult r = open_tool(index);
    if (r.ok)
        report_status(b, r.text, log_entry_info(r.text));
    else
        report_status(b, "打开快捷入口失败", log_entry_error("打开快捷入口失败：" + r.text));
}

void on_open_task_manager(const Backend& b) {
    ProcessStart start;
    start.program = "taskmgr.exe";
    if (std::optional<OsError> error = start_process_detached(start)) {
        report_status(b, "打开任务管理器失败", log_entry_error("打开任务管理器性能页失败：" + error->text()));
        return;
    }
    start_worker(b, [] { open_task_manager_performance(); }, {});
    const std::string status = "已打开任务管理器，正在跳转到性能页";
    report_status(b, status, log_entry_info(status));
}

}  // namespace brenvo
