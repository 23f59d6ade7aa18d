#include "backend/clean/location_scan.h"

#include <exception>

#include "backend/frame/navigation.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

std::vector<JunkItem> clean_targets(const std::vector<JunkItem>& items, const SelectionKeys& selection) {
    std::vector<JunkItem> targets;
    for (const auto& i : items)
        if (selection.empty() || selection.count(file_selection_key(i.path))) targets.push_back(i);
    return targets;
}

void apply_location_clean_progress(AppState& s, ui::MainWindow& w, std::uint64_t done, std::uint64_t total,
                                   const std::string& text) {
    s.clean_task_progress = progress_fraction(done, total);
    s.clean_status_text = done < total ? progress_text_with_counts(text, done, total) : text;
    push_shell_state(w, s);
}

void location_clean_worker(const Backend& b, JunkCleanRun run, std::filesystem::path data_root,
                           LocationCleanApplier apply) {
    std::string error;
    ProgressReporter reporter =
        make_plain_reporter(b, [](AppState& s, ui::MainWindow& w, const ProgressReport& r) {
            apply_location_clean_progress(s, w, r.done, r.total, r.text);
        });
    JunkCleanOutcome out = run_guarded(
        [&] {
            return clean_junk_items(
                run.targets,
                [&](std::uint64_t d, std::uint64_t t, std::string_view text) { reporter(d, t, text); },
                data_root);
        },
        error);
    if (!error.empty()) out.error = error;
    b.post_locked([apply, run = std::move(run), out = std::move(out)](AppState& s, ui::MainWindow& w) {
        apply(s, w, run, out);
    });
}

}  // namespace

std::filesystem::path junk_data_root() {
    return data_root_dir();
}

void log_skipped_locations(AppState& s, const SkippedLocations& skipped) {
    for (const std::string& line : skipped) push_log_entry(s.log, log_entry_warn(line));
}

void run_location_scan(const Backend& b, const RunTicket& ticket, const JunkLocations& locations,
                       SkippedLocations skipped, ProgressApply progress, LocationScanApplier apply) {
    std::string error;
    ProgressReporter reporter = make_scan_reporter(b, ticket.request_id, std::move(progress));
    JunkScanOutcome out = run_guarded(
        [&] {
            return scan_junk_locations(
                locations,
                [&](std::uint64_t d, std::uint64_t t, std::string_view text) { reporter(d, t, text); },
                &ticket.cancel);
        },
        error);
    if (!error.empty()) {
        out.items.clear();
        out.error = error;
    }
    out.skipped = std::move(skipped);
    const std::uint64_t id = ticket.request_id;
    b.post_locked(
        [id, apply, out = std::move(out)](AppState& s, ui::MainWindow& w) { apply(s, w, id, out); });
}

void start_location_scan_worker(const Backend& b, const RunTicket& ticket, LocationScanWorker worker,
                                LocationScanApplier apply) {
    const std::uint64_t id = ticket.request_id;
    start_worker(
        b, [b, ticket, worker] { worker(b, ticket); },
        [b, id, apply](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                JunkScanOutcome out;
                out.error = error;
                apply(s, w, id, out);
            });
        });
}

void apply_location_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const JunkScanOutcome& r, const LocationScanTexts& texts,
                                std::vector<JunkItem>& items, bool& scanned) {
    if (!accept_tool_scan_result(s, request_id)) return;
    s.scan_running = false;
    s.cleanup_tool = texts.tool;
    log_skipped_locations(s, r.skipped);
    if (!r.ok()) {
        s.scan_progress = 0;
        s.scan_status_text = std::string(texts.failed);
        s.status_text = std::string(texts.failed);
        push_log_entry(s.log, log_entry_error(std::string(texts.failed) + "：" + r.error));
    } else {
        items = r.items;
        scanned = true;
        s.scan_progress = 1;
        s.scan_status_text = std::string(texts.done);
        if (r.items.empty()) {
            s.status_text = std::string(texts.nothing_found);
        } else {
            s.status_text = std::string(texts.found_prefix) + std::to_string(r.items.size()) +
                            std::string(texts.found_middle) + format_size(junk_totals(r.items).bytes);
        }
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void start_location_clean(const Backend& b, std::vector<JunkItem> AppState::*items,
                          SelectionKeys AppState::*selection, const LocationCleanTexts& texts,
                          LocationCleanApplier apply) {
    JunkCleanRun run;
    {
        auto s = b.state.lock();
        if (s->scan_running || s->clean_running) return;
        run.targets = clean_targets((*s).*items, (*s).*selection);
        for (const auto& t : run.targets) run.keys.insert(file_selection_key(t.path));
        if (run.targets.empty()) {
            s->status_text = std::string(texts.nothing_status);
            push_log_entry(s->log, log_entry_info(std::string(texts.nothing_log)));
            if (auto w = b.window.upgrade()) {
                BackendSyncGuard sync(*w);
                push_shell_state(*w, *s);
                push_log_page(*w, *s);
            }
            return;
        }
        start_counted_run(*s);
        s->cleanup_tool = texts.tool;
        s->clean_running = true;
        s->clean_task_progress = 0;
        s->clean_status_text = "正在统计待清理文件...";
        if (auto w = b.window.upgrade()) push_shell_state(*w, *s);
    }
    std::filesystem::path root = junk_data_root();
    start_worker(
        b, [b, run, root, apply] { location_clean_worker(b, run, root, apply); },
        [b, run, apply](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                JunkCleanOutcome out;
                out.error = error;
                apply(s, w, run, out);
            });
        });
}

}  // namespace brenvo
