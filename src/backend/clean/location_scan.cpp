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

// The rows a clean takes: the ticked ones in list order, every row when none
// is ticked; a key that matches no row is left out.
std::vector<JunkItem> clean_targets(const std::vector<JunkItem>& items, const KeySelection& selection,
                                    SelectionKeys& keys) {
    std::vector<JunkItem> targets;
    const bool every = selection.empty();
    for (const auto& i : items) {
        std::string key = file_selection_key(i.path);
        if (!every && !selection.count(key)) continue;
        targets.push_back(i);
        keys.insert(std::move(key));
    }
    return targets;
}

// `gone_rows` gets the indexes of the rows that leave.
ListAfterDelete<JunkItem> without_cleaned_rows(const std::vector<JunkItem>& from, const SelectionKeys& keys,
                                               std::vector<std::size_t>& gone_rows) {
    ListAfterDelete<JunkItem> out;
    for (std::size_t n = 0; n < from.size(); ++n) {
        const JunkItem& i = from[n];
        std::string key = file_selection_key(i.path);
        if (keys.count(key)) {
            out.gone.insert(std::move(key));
            gone_rows.push_back(n);
        } else {
            out.items.push_back(i);
        }
    }
    out.can_tick = out.items.size();
    return out;
}

// One location clean from its click to its result.
struct LocationClean {
    JunkCleanRun run;
    ListSwap<JunkItem> swap;
    LocationRows rows;                   // the window's rows of the list after the clean
    std::vector<std::size_t> gone_rows;  // the rows of the click's list that left it
};

void report_nothing_to_clean(AppState& s, ui::MainWindow* w, const LocationCleanTexts& texts) {
    s.status_text = std::string(texts.nothing_status);
    push_log_entry(s.log, log_entry_info(std::string(texts.nothing_log)));
    if (!w) return;
    BackendSyncGuard sync(*w);
    push_shell_state(*w, s);
    push_log_page(*w, s);
}

void apply_location_clean_progress(AppState& s, ui::MainWindow& w, std::uint64_t done, std::uint64_t total,
                                   const std::string& text) {
    s.clean_task_progress = progress_fraction(done, total);
    s.clean_status_text = done < total ? progress_text_with_counts(text, done, total) : text;
    push_shell_state(w, s);
}

void location_clean_worker(const Backend& b, std::shared_ptr<LocationClean> c,
                           const TickedList<JunkItem>& list, const LocationCleanTexts& texts,
                           std::filesystem::path data_root, LocationCleanApplier apply) {
    std::string error;
    c->run.targets =
        run_guarded([&] { return clean_targets(*c->swap.from, c->swap.selection, c->run.keys); }, error);
    if (error.empty() && c->run.targets.empty()) {
        // Every ticked key was stale: nothing was cleaned, as if nothing was listed.
        b.post_locked([c, texts](AppState& s, ui::MainWindow& w) {
            s.clean_running = false;
            finish_counted_run(s);
            report_nothing_to_clean(s, &w, texts);
        });
        return;
    }
    ProgressReporter reporter =
        make_plain_reporter(b, [](AppState& s, ui::MainWindow& w, const ProgressReport& r) {
            apply_location_clean_progress(s, w, r.done, r.total, r.text);
        });
    JunkCleanOutcome out;
    if (error.empty())
        out = run_guarded(
            [&] {
                return clean_junk_items(
                    c->run.targets,
                    [&](std::uint64_t d, std::uint64_t t, std::string_view text) { reporter(d, t, text); },
                    data_root);
            },
            error);
    if (!error.empty()) out.error = error;
    if (out.ok()) {
        try {
            tidy_ticked_list_on_worker(list, c->swap,
                                       without_cleaned_rows(*c->swap.from, c->run.keys, c->gone_rows));
            c->swap.after_items = std::make_shared<std::vector<JunkItem>>(std::move(c->swap.after->items));
            c->rows = make_location_rows(c->swap.after_items, c->swap.selection_after);
        } catch (...) {
            c->swap.after.reset();  // the window's thread tidies instead
            c->swap.after_items.reset();
        }
    }
    const CleanupTool tool = texts.tool;
    b.post_locked([b, c, list, apply, tool, out = std::move(out)](AppState& s, ui::MainWindow& w) mutable {
        if (out.ok()) c->run.tidied = adopt_ticked_list(s, list, c->swap);
        // The window shows the click's list less the cleaned rows: what is in
        // view stays in view.
        if (c->run.tidied) give_location_rows(w, s, tool, std::move(c->rows), c->swap.from, &c->gone_rows);
        apply(s, w, c->run, out);
        // The run may hold the last of a large list (the one replaced, the
        // click's): it goes on a thread of its own.
        release_aside(b, std::move(c));
    });
}

}  // namespace

std::filesystem::path junk_data_root() {
    return data_root_dir();
}

void prepare_location_rows(JunkScanOutcome& out) {
    if (!out.ok()) return;
    std::shared_ptr<std::vector<JunkItem>> list;
    try {
        list = std::make_shared<std::vector<JunkItem>>();
        list->swap(out.items);
        out.rows = std::make_shared<LocationRows>(make_location_rows(list, KeySelection{}));
    } catch (...) {
        // The window's thread makes the rows instead.
        if (list && out.items.empty()) out.items.swap(*list);
        out.rows.reset();
    }
}

void take_location_list(AppState& s, ui::MainWindow& w, const JunkScanOutcome& r, CleanupTool tool,
                        Shared<std::vector<JunkItem>>& items) {
    if (!r.rows || !r.rows->list) {
        items = r.items;
        return;
    }
    items.adopt(r.rows->list);
    give_location_rows(w, s, tool, std::move(*r.rows));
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
    prepare_location_rows(out);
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
                                Shared<std::vector<JunkItem>>& items, bool& scanned) {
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
        take_location_list(s, w, r, texts.tool, items);
        scanned = true;
        s.scan_progress = 1;
        s.scan_status_text = std::string(texts.done);
        if (items.empty()) {
            s.status_text = std::string(texts.nothing_found);
        } else {
            s.status_text = std::string(texts.found_prefix) + std::to_string(items.size()) +
                            std::string(texts.found_middle) + format_size(junk_totals(items.get()).bytes);
        }
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void start_location_clean(const Backend& b, const TickedList<JunkItem>& list, const LocationCleanTexts& texts,
                          LocationCleanApplier apply) {
    auto c = std::make_shared<LocationClean>();
    {
        auto s = b.state.lock();
        if (s->scan_running || s->clean_running) return;
        if (((*s).*list.list).empty()) {
            auto w = b.window.upgrade();
            report_nothing_to_clean(*s, w.get(), texts);
            return;
        }
        take_ticked_list(*s, list, c->swap);
        start_counted_run(*s);
        s->cleanup_tool = texts.tool;
        s->clean_running = true;
        s->clean_task_progress = 0;
        s->clean_status_text = "正在统计待清理文件...";
        if (auto w = b.window.upgrade()) push_shell_state(*w, *s);
    }
    std::filesystem::path root = junk_data_root();
    start_worker(
        b, [b, c, list, texts, root, apply] { location_clean_worker(b, c, list, texts, root, apply); },
        [b, c, apply](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                JunkCleanOutcome out;
                out.error = error;
                apply(s, w, c->run, out);
            });
        });
}

void remove_cleaned_rows(Shared<std::vector<JunkItem>>& items, const SelectionKeys& keys) {
    items.edit([&](std::vector<JunkItem>& list) {
        std::erase_if(list, [&](const JunkItem& i) { return keys.count(file_selection_key(i.path)) > 0; });
    });
}

}  // namespace brenvo
