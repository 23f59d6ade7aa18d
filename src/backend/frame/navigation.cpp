#include "backend/frame/navigation.h"

#include <charconv>
#include <string>
#include <vector>

#include "backend/frame/catalogue.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/settings_records.h"
#include "core/text_util.h"
#include "window/ports/clean.h"
#include "window/ports/overview.h"
#include "window/ports/shell.h"

namespace brenvo {

namespace {

struct NavLook {
    const char* icon;
    int tone;
};
// Icon and tone of each slot's navigation row, in slot order.
constexpr std::array<NavLook, 7> kNavLooks = {{
    {"overview", 0},
    {"spark", 1},
    {"broom", 2},
    {"box", 3},
    {"wrench", 1},
    {"globe", 2},
    {"logs", 3},
}};

}  // namespace

Page page_at_slot(int slot) {
    if (slot < 0 || slot >= static_cast<int>(kPageSlots.size())) return Page::Dashboard;
    return kPageSlots[static_cast<std::size_t>(slot)];
}

int cleanup_tool_index(CleanupTool tool) {
    switch (tool) {
        case CleanupTool::None:
            return 0;
        case CleanupTool::Junk:
            return 1;
        case CleanupTool::Registry:
            return 2;
        case CleanupTool::CDrive:
            return 3;
        case CleanupTool::LargeFiles:
            return 4;
        case CleanupTool::Duplicates:
            return 5;
        case CleanupTool::StartupItems:
            return 6;
    }
    return 0;
}

int page_slot(Page page) {
    for (std::size_t i = 0; i < kPageSlots.size(); ++i)
        if (kPageSlots[i] == page) return static_cast<int>(i);
    return 0;
}

void refresh_page_titles(AppState& s) {
    s.current_page_title = std::string(page_title(s.settings->page));
    s.current_page_subtitle = std::string(page_subtitle(s.settings->page));
}

void push_shell_state(ui::MainWindow& window, const AppState& s) {
    ui::ShellPort& shell = ui::shell_port(window);
    ui::OverviewPort& overview = ui::overview_port(window);
    ui::CleanPort& clean = ui::clean_port(window);
    shell.set_current_page(page_slot(s.settings->page));
    shell.set_current_page_title(s.current_page_title);
    shell.set_current_page_subtitle(s.current_page_subtitle);
    shell.set_busy_text(shown_text(s.status_text));
    shell.set_busy(s.running_tasks != 0);
    overview.set_memory_release_running(s.manual_release_running);
    overview.set_quick_clean_running(s.quick_clean_running);

    // A run's value and text before the flags that create its card: a bar
    // made while the last run's value was still there would glide back from
    // it to the new run's 0.
    clean.set_scan_progress(s.scan_progress);
    clean.set_scan_progress_text(shown_text(s.scan_status_text));
    clean.set_clean_task_progress(s.clean_task_progress);
    clean.set_clean_task_text(shown_text(s.clean_status_text));
    clean.set_cleanup_tool_index(cleanup_tool_index(s.cleanup_tool));
    clean.set_scan_running(s.scan_running);
    clean.set_duplicate_scope_shown(s.duplicate_scope_shown);
    clean.set_folder_picker_busy(s.folder_picker_open);
    clean.set_clean_running(s.clean_running);

    std::vector<ui::rows::NavItem> nav;
    nav.reserve(kPageSlots.size());
    for (std::size_t i = 0; i < kPageSlots.size(); ++i) {
        ui::rows::NavItem row;
        row.icon = kNavLooks[i].icon;
        row.title = std::string(page_title(kPageSlots[i]));
        row.subtitle = std::string(page_subtitle(kPageSlots[i]));
        row.accent = kNavLooks[i].tone;
        row.active = kPageSlots[i] == s.settings->page;
        nav.push_back(std::move(row));
    }
    shell.set_nav_items(std::move(nav));
}

void refresh_all_pages(ui::MainWindow& w, AppState& s) {
    refresh_page_titles(s);
    BackendSyncGuard sync(w);
    push_shell_state(w, s);
    for (PageSetter setter : page_setters()) setter(w, s);
}

void report_status(const Backend& b, std::string status, LogEntry entry) {
    {
        auto s = b.state.lock();
        s->status_text = std::move(status);
        push_log_entry(s->log, std::move(entry));
    }
    b.with_window([](AppState& s, ui::MainWindow& w) {
        push_shell_state(w, s);
        push_log_page(w, s);
    });
}

void report_location_shown(const Backend& b, const std::string& error, std::string opened, std::string failed,
                           const std::string& failed_log) {
    if (error.empty()) {
        LogEntry entry = log_entry_info(opened);
        report_status(b, std::move(opened), std::move(entry));
    } else {
        report_status(b, std::move(failed), log_entry_error(failed_log + error));
    }
}

}  // namespace brenvo
