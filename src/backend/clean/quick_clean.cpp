#include "backend/clean/quick_clean.h"

#include <algorithm>
#include <exception>

#include "backend/clean/location_scan.h"
#include "backend/frame/navigation.h"
#include "backend/frame/progress.h"
#include "backend/pages/overview_pages.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/log.h"
#include "core/text_util.h"
#include "platform/system_info.h"
#include "window/ports/clean.h"
#include "window/ports/overview.h"

namespace brenvo {
namespace {

void apply_temp_analysis_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!overview_report_is_current(s, r)) return;
    float p =
        r.total == 0 ? 0.02f : static_cast<float>(static_cast<double>(r.done) / static_cast<double>(r.total));
    s.overview_progress = std::clamp(p, 0.02f, 0.98f);
    s.overview_status_text = r.text;
    BackendSyncGuard sync(w);
    push_overview_clean_summary(w, s);
}

void overview_scan_worker(const Backend& b, RunTicket ticket) {
    SkippedLocations skipped;
    const JunkLocations locations = junk_scan_locations(&skipped);
    run_location_scan(b, ticket, locations, std::move(skipped), apply_temp_analysis_progress,
                      apply_temp_analysis_result);
}

void quick_clean_worker(const Backend& b, std::filesystem::path data_root) {
    std::string error;
    QuickCleanOutcome out = run_guarded([&] { return run_quick_clean(data_root); }, error);
    if (!error.empty()) out.error = std::move(error);
    b.post_locked(
        [out = std::move(out)](AppState& s, ui::MainWindow& w) { apply_quick_clean_result(s, w, out); });
}

}  // namespace

QuickCleanOutcome run_quick_clean(const std::filesystem::path& data_root) {
    WorkerClock& clock = worker_clock();
    const std::chrono::nanoseconds start = clock.now();
    QuickCleanOutcome out;
    const JunkLocations locations = junk_scan_locations(&out.skipped);
    JunkScanOutcome scan = scan_junk_locations(locations, {}, nullptr);
    if (!scan.items.empty()) {
        JunkCleanOutcome clean = clean_junk_items(scan.items, {}, data_root);
        out.totals = released_totals(scan.items.size(), clean);
        if (clean.ok())
            out.text = clean.summary;
        else
            out.error = clean.error;
    } else {
        out.text = "扫描完成，未发现可清理垃圾";
    }
    const std::chrono::nanoseconds elapsed = clock.now() - start;
    if (elapsed < kQuickCleanMinimum) clock.sleep_for(kQuickCleanMinimum - elapsed);
    return out;
}

void start_quick_clean(const Backend& b) {
    {
        auto s = b.state.lock();
        if (s->quick_clean_running) return;
        // The analysis is superseded but not stopped: its worker walks on and
        // its result is dropped by the id check.
        ++s->overview_request_id;
        s->overview_running = false;
        s->overview_progress = 0;
        s->quick_clean_running = true;
        if (auto w = b.window.upgrade()) {
            BackendSyncGuard sync(*w);
            ui::overview_port(*w).set_quick_clean_running(true);
            push_overview_clean_summary(*w, *s);
        }
    }
    begin_counted_run(b, "正在扫描并清理垃圾...");
    std::filesystem::path root = junk_data_root();
    start_worker(
        b, [b, root] { quick_clean_worker(b, root); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                QuickCleanOutcome out;
                out.error = error;
                apply_quick_clean_result(s, w, out);
            });
        });
}

void apply_quick_clean_result(AppState& s, ui::MainWindow& w, const QuickCleanOutcome& r) {
    s.quick_clean_running = false;
    log_skipped_locations(s, r.skipped);
    if (!r.ok()) {
        s.status_text = "一键清理失败";
        push_log_entry(s.log, log_entry_error("一键清理失败：" + r.error));
    } else {
        s.junk_scanned = true;
        s.last_quick_clean = r.totals;
        s.junk_items.clear();
        s.junk_selection.clear();
        if (r.totals.item_count > 0) {
            const std::string size = format_size(r.totals.bytes);
            const std::string count = std::to_string(r.totals.item_count);
            s.status_text = "一键清理完成：处理 " + count + " 个位置，释放 " + size;
            push_log_entry(s.log, log_entry_info("一键清理完成，处理 " + count + " 个位置，释放 " + size +
                                                 "：" + r.text));
        } else {
            s.status_text = r.text;
            push_log_entry(s.log, log_entry_info(r.text));
        }
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void start_temp_analysis(const Backend& b) {
    RunTicket ticket;
    {
        auto s = b.state.lock();
        if (s->overview_running || s->quick_clean_running || s->scan_running) return;
        auto t = begin_overview_analysis(*s);
        if (!t) return;
        ticket = *t;
        s->overview_progress = 0.02f;
        s->overview_status_text = "正在分析临时文件";
        if (auto w = b.window.upgrade()) {
            BackendSyncGuard sync(*w);
            push_overview_clean_summary(*w, *s);
        }
    }
    start_location_scan_worker(b, ticket, overview_scan_worker, apply_temp_analysis_result);
}

void apply_temp_analysis_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const JunkScanOutcome& r) {
    if (!accept_overview_result(s, request_id)) return;
    s.overview_running = false;
    log_skipped_locations(s, r.skipped);
    if (!r.ok()) {
        s.overview_progress = 0;
        s.overview_status_text = "扫描失败";
        push_log_entry(s.log, log_entry_error("概览垃圾扫描失败：" + r.error));
    } else {
        take_location_list(s, w, r, CleanupTool::Junk, s.junk_items);
        s.junk_scanned = true;
        s.junk_selection.clear();
        s.overview_progress = 1;
        s.overview_status_text = "扫描完成";
    }
    BackendSyncGuard sync(w);
    push_overview_page(w, s);
    push_junk_list(w, s);
    push_log_page(w, s);
}

void on_cancel_overview_scan(const Backend& b) {
    auto s = b.state.lock();
    if (!s->overview_running) return;
    supersede_overview_analysis(*s);
    s->overview_status_text = "扫描已取消";
    s->status_text = "概览垃圾扫描已取消";
    push_log_entry(s->log, log_entry_info("用户取消了概览垃圾扫描"));
    if (auto w = b.window.upgrade()) refresh_all_pages(*w, *s);
}

void on_scan_and_clean_junk(const Backend& b) {
    start_quick_clean(b);
}
void on_analyze_temp_files(const Backend& b) {
    start_temp_analysis(b);
}

}  // namespace brenvo
