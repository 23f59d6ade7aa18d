#include "backend/clean/cdrive.h"

#include <algorithm>
#include <exception>

#include "backend/clean/location_scan.h"
#include "backend/clean/protected_folders.h"
#include "backend/frame/navigation.h"
#include "backend/frame/progress.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/win_env.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

void push_cdrive_pages(AppState& s, ui::MainWindow& w) {
    BackendSyncGuard sync(w);
    push_overview_page(w, s);
    push_cdrive_list(w, s);
}

void apply_cdrive_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!scan_report_is_current(s, r)) return;
    s.cleanup_tool = CleanupTool::CDrive;
    apply_tool_scan_progress(s, w, r);
}

void cdrive_scan_worker(const Backend& b, RunTicket ticket) {
    SkippedLocations skipped;
    const JunkLocations locations = cdrive_scan_locations(&skipped);
    run_location_scan(b, ticket, locations, std::move(skipped), apply_cdrive_scan_progress,
                      apply_cdrive_scan_result);
}

// The rows of cdrive_extra_locations before the protected folders are taken out.
SourcedLocations cdrive_extra_rows() {
    static const struct {
        const char* category;
        const char* var;
        const char* sub;
    } kRows[] = {
        {"缩略图缓存", "LOCALAPPDATA", "Microsoft\\Windows\\Explorer"},
        {"错误报告缓存", "LOCALAPPDATA", "Microsoft\\Windows\\WER\\ReportArchive"},
        {"错误报告队列", "LOCALAPPDATA", "Microsoft\\Windows\\WER\\ReportQueue"},
        {"Crash Dumps", "LOCALAPPDATA", "CrashDumps"},
        {"Delivery Optimization 缓存", "PROGRAMDATA", "Microsoft\\Windows\\DeliveryOptimization\\Cache"},
        {"公共错误报告缓存", "PROGRAMDATA", "Microsoft\\Windows\\WER\\ReportArchive"},
        {"公共错误报告队列", "PROGRAMDATA", "Microsoft\\Windows\\WER\\ReportQueue"},
        {"预读缓存", "WINDIR", "Prefetch"},
    };
    SourcedLocations rows;
    for (const auto& r : kRows) {
        if (auto base = windows_env_folder(r.var))
            rows.list.push_back({r.category, join_windows_subpath(*base, r.sub)});
        rows.from(r.var);
    }
    return rows;
}

}  // namespace

JunkLocations cdrive_extra_locations(SkippedLocations* skipped) {
    return without_protected_locations(cdrive_extra_rows(), skipped);
}

JunkLocations cdrive_scan_locations(SkippedLocations* skipped) {
    const ProtectedFolders protect = location_protection();
    JunkLocations list = without_protected_locations(junk_category_rows(), skipped, protect);
    for (auto& l : without_protected_locations(cdrive_extra_rows(), skipped, protect))
        list.push_back(std::move(l));
    std::stable_sort(list.begin(), list.end(), [](const JunkLocation& a, const JunkLocation& b) {
        return path_order_less(a.path, b.path);
    });
    JunkLocations unique;
    for (auto& l : list)
        if (unique.empty() || compare_path_order(unique.back().path, l.path) != 0)
            unique.push_back(std::move(l));
    return unique;
}

void on_scan_cdrive(const Backend& b) {
    RunTicket ticket;
    {
        auto s = b.state.lock();
        auto t = begin_tool_scan(*s);
        if (!t) return;
        ticket = *t;
        s->cleanup_tool = CleanupTool::CDrive;
        s->scan_status_text = "正在准备 C 盘瘦身扫描...";
        s->cdrive_selection.clear();
        s->status_text = "正在扫描 C 盘...";
        if (auto w = b.window.upgrade()) {
            BackendSyncGuard sync(*w);
            push_shell_state(*w, *s);
            push_cdrive_pages(*s, *w);
        }
    }
    start_location_scan_worker(b, ticket, cdrive_scan_worker, apply_cdrive_scan_result);
}

void apply_cdrive_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                              const JunkScanOutcome& r) {
    static constexpr LocationScanTexts kTexts{CleanupTool::CDrive, "C 盘扫描失败",
                                              "C 盘扫描完成",      "未发现可回收的 C 盘项目",
                                              "已找到 ",           " 个可回收项目，共 "};
    apply_location_scan_result(s, w, request_id, r, kTexts, s.cdrive_items, s.cdrive_scanned);
}

void on_toggle_cdrive_item(const Backend& b, int row, bool checked) {
    auto s = b.state.lock();
    if (row < 0 || static_cast<std::size_t>(row) >= s->cdrive_items.size()) return;
    const std::string key = file_selection_key(s->cdrive_items[static_cast<std::size_t>(row)].path);
    if (checked)
        s->cdrive_selection.insert(key);
    else
        s->cdrive_selection.erase(key);
    if (auto w = b.window.upgrade()) push_cdrive_pages(*s, *w);
}

void on_select_all_cdrive(const Backend& b, bool checked) {
    auto s = b.state.lock();
    if (checked)
        s->cdrive_selection.select_all(selectable_keys<JunkItem>(
            s->cdrive_items.share(), s->cdrive_items.size(), location_row_can_tick));
    else
        s->cdrive_selection.clear();
    if (auto w = b.window.upgrade()) push_cdrive_pages(*s, *w);
}

void on_clean_cdrive(const Backend& b) {
    static constexpr LocationCleanTexts kTexts{CleanupTool::CDrive, "没有可清理的 C 盘项目",
                                               "检查到没有可清理的 C 盘项目"};
    start_location_clean(b, {&AppState::cdrive_items, &AppState::cdrive_selection, location_row_can_tick},
                         kTexts, apply_cdrive_clean_result);
}

void apply_cdrive_clean_result(AppState& s, ui::MainWindow& w, const JunkCleanRun& run,
                               const JunkCleanOutcome& r) {
    s.clean_running = false;
    finish_counted_run(s);
    if (!r.ok()) {
        s.clean_task_progress = 0;
        s.clean_status_text = "C 盘清理失败";
        s.status_text = "清理 C 盘项目失败";
        push_log_entry(s.log, log_entry_error("清理 C 盘项目失败：" + r.error));
    } else {
        // The other ticks stay, those changed while the clean ran too.
        if (!run.tidied) {
            remove_cleaned_rows(s.cdrive_items, run.keys);
            s.cdrive_selection = s.cdrive_selection.without(
                run.keys, selectable_keys<JunkItem>(s.cdrive_items.share(), s.cdrive_items.size(),
                                                    location_row_can_tick));
        }
        s.clean_task_progress = 1;
        s.clean_status_text = "C 盘清理完成";
        s.status_text = r.summary;
        push_log_entry(s.log, log_entry_info(r.summary));
    }
    BackendSyncGuard sync(w);
    push_cdrive_pages(s, w);
    push_shell_state(w, s);
    push_log_page(w, s);
}

}  // namespace brenvo
