#include "backend/pages/overview_pages.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/settings_records.h"
#include "core/software_records.h"
#include "core/startup_records.h"
#include "core/status_records.h"
#include "core/text_util.h"
#include "window/ports/clean.h"
#include "window/ports/log.h"
#include "window/ports/overview.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {

namespace {

template <class Items>
std::uint64_t total_size(const Items& items) {
    std::uint64_t sum = 0;
    for (const auto& it : items) sum = saturating_add(sum, it.size);
    return sum;
}

// Selection count, and whether every one of a non-empty list is selected.
struct Selection {
    int count;
    bool all;
};
template <class Keys>
Selection selection_of(const Keys& keys, std::size_t items) {
    return {static_cast<int>(std::min<std::size_t>(keys.size(), std::numeric_limits<int>::max())),
            items > 0 && keys.size() == items};
}

}  // namespace

void push_overview_clean_summary(ui::MainWindow& window, const AppState& s) {
    ui::OverviewPort& w = ui::overview_port(window);
    CleanTotals t = junk_totals(s.junk_items.get());
    std::string status;
    bool shown;
    if (s.overview_running) {
        status = s.overview_status_text;
        shown = s.junk_scanned;
    } else if (s.junk_scanned) {
        status = t.item_count > 0 ? "发现可清理项" : "系统很干净";
        shown = true;
    } else {
        status = "等待首次扫描";
        shown = false;
    }
    w.set_overview_scanning(s.overview_running);
    w.set_overview_scan_progress(s.overview_progress);
    w.set_overview_scan_status(status);
    if (shown) {
        w.set_overview_junk_size_text(format_size(t.bytes));
        w.set_overview_junk_count_text(decimal(t.file_count) + " 个");
        w.set_overview_junk_location_text(decimal(t.item_count) + " 处");
    } else {
        w.set_overview_junk_size_text("--");
        w.set_overview_junk_count_text("--");
        w.set_overview_junk_location_text("--");
    }
    if (!s.last_quick_clean)
        w.set_overview_last_clean_text("尚未执行一键清理");
    else if (s.last_quick_clean->item_count == 0)
        w.set_overview_last_clean_text("上次扫描未发现可清理内容");
    else
        w.set_overview_last_clean_text("上次已安全清理 " + decimal(s.last_quick_clean->item_count) +
                                       " 个位置，释放 " + format_size(s.last_quick_clean->bytes));
}

void push_overview_page(ui::MainWindow& window, const AppState& s) {
    push_overview_clean_summary(window, s);
    ui::CleanPort& w = ui::clean_port(window);

    w.set_junk_total(format_size(total_size(s.junk_items)));
    Selection junk = selection_of(s.junk_selection, s.junk_items.size());
    w.set_junk_selected_count(junk.count);
    w.set_junk_all_selected(junk.all);

    if (!s.cdrive_scanned)
        w.set_cdrive_total("未扫描");
    else
        w.set_cdrive_total(s.cdrive_items.empty() ? std::string("0 MB")
                                                  : format_size(total_size(s.cdrive_items)));

    if (!s.registry_scanned)
        w.set_registry_total("未扫描");
    else
        w.set_registry_total(decimal(s.registry_items.size()) + " 项");

    w.set_large_file_total(s.large_files_scanned ? format_size(total_size(s.large_files))
                                                 : std::string("未扫描"));

    const bool duplicate_scan_running = s.cleanup_tool == CleanupTool::Duplicates && s.scan_running;
    if (duplicate_scan_running) {
        w.set_duplicate_total("扫描中");
    } else if (s.duplicates_scanned) {
        std::uint64_t reclaim = 0;
        for (const DuplicateEntry& e : s.duplicate_entries)
            if (!e.keep) reclaim = saturating_add(reclaim, e.size);
        w.set_duplicate_total(format_size(reclaim));
    } else {
        w.set_duplicate_total("未扫描");
    }

    w.set_startup_total(s.startup_loaded ? decimal(s.startup_items.size()) + " 项" : std::string("未加载"));
    w.set_duplicate_scanned(s.duplicates_scanned);

    Selection cdrive = selection_of(s.cdrive_selection, s.cdrive_items.size());
    w.set_cdrive_selected_count(cdrive.count);
    w.set_cdrive_all_selected(cdrive.all);
    Selection registry = selection_of(s.registry_selection, s.registry_items.size());
    w.set_registry_selected_count(registry.count);
    w.set_registry_all_selected(registry.all);
    Selection large = selection_of(s.large_file_selection, s.large_files.size());
    w.set_large_file_selected_count(large.count);
    w.set_large_file_all_selected(large.all);
    Selection dup = selection_of(s.duplicate_selection, static_cast<std::size_t>(s.duplicate_copy_count));
    w.set_duplicate_selected_count(dup.count);
    w.set_duplicate_all_selected(dup.all);
    w.set_duplicate_has_prev_page(s.duplicate_page > 0);
    w.set_duplicate_has_next_page(s.duplicate_page < std::numeric_limits<std::uint64_t>::max() &&
                                  s.duplicate_page + 1 < duplicate_page_count(s.duplicate_entries.size()));

    ui::SoftwarePort& software = ui::software_port(window);
    const std::uint64_t total = s.visible_software.size();
    const std::uint64_t shown = s.software_shown;
    if (shown < total)
        software.set_software_count_text("已加载 " + decimal(shown) + " / 共 " + decimal(total) + " 个");
    else
        software.set_software_count_text(decimal(total) + " 个");
    software.set_software_has_more(shown < total);
    software.set_software_loading_more(s.software_loading_more);
    ui::log_port(window).set_log_count_text(decimal(s.log.size()) + " 条");
}

void push_system_status(ui::MainWindow& window, const AppState& s) {
    ui::OverviewPort& w = ui::overview_port(window);
    const SystemStatusSample& st = *s.status_sample;
    w.set_memory_load(std::min(1.0f, static_cast<float>(st.memory_percent) / 100.0f));
    w.set_memory_load_text(decimal(st.memory_percent) + "%");
    w.set_memory_used_text(format_size(st.used_memory));
    w.set_memory_available_text(format_size(st.available_memory));
    w.set_memory_total_text(format_size(st.total_memory));
    std::vector<ui::rows::StatusCard> cards(4);
    cards[0] = {"内存", format_size(st.used_memory) + " / " + format_size(st.total_memory),
                decimal(st.memory_percent) + "%", 0};
    cards[1] = {"CPU", "实时采样", decimal(st.cpu_percent) + "%", 2};
    cards[2] = {"GPU", "实时采样", decimal(st.gpu_percent) + "%", 1};
    cards[3] = {"进程", "当前运行", decimal(st.process_count), 4};
    w.set_status_cards(std::move(cards));
}

void push_settings(ui::MainWindow& window, const AppState& s) {
    ui::ShellPort& w = ui::shell_port(window);
    BackendSyncGuard sync(window);
    w.set_auto_release_enabled(s.settings->auto_release_enabled);
    w.set_auto_release_threshold(static_cast<int>(s.settings->auto_release_threshold));
    w.set_dark_mode(s.settings->dark_mode);
    w.set_tray_on_close(s.settings->minimize_to_tray);
    w.set_launch_on_startup(s.settings->launch_on_startup);
}

void push_log_page(ui::MainWindow& window, const AppState& s) {
    ui::LogPort& w = ui::log_port(window);
    std::vector<LogLine> lines;
    format_log_lines(s.log, lines);
    std::vector<ui::rows::LogRow> rows;
    rows.reserve(lines.size());
    for (LogLine& l : lines) rows.push_back({std::move(l.level), shown_text(l.message), std::move(l.time)});
    w.set_log_rows(std::move(rows));
}

}  // namespace brenvo
