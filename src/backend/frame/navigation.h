#pragma once
// The page model and the re-rendering entry points every feature calls:
// refresh_page_titles, push_shell_state (the window frame) and
// refresh_all_pages (the frame and every page setter), and the status line
// with its log entry.
#include <array>
#include <optional>

#include "core/app_state.h"
#include "core/bridge.h"

namespace brenvo {

// Page host slot -> page, in slot order.
inline constexpr std::array<Page, 7> kPageSlots = {Page::Dashboard, Page::QuickAccess, Page::Cleaner,
                                                   Page::Uninstall, Page::Repair,      Page::Network,
                                                   Page::Logs};
// The page of a slot; a slot outside 0..6 stands for the overview.
Page page_at_slot(int slot);
// The first slot showing the page, or 0 for a page without a slot.
int page_slot(Page page);

// What the window's cleanup_tool_index shows for the open cleanup tool page
// (network_view_index: backend/pages/network_pages.h).
int cleanup_tool_index(CleanupTool tool);

// Locked state: the current page's title and subtitle.
void refresh_page_titles(AppState& s);
// The window frame from the state: the page, its title, the busy line, the
// one-click runs and the cleanup tools' progress, the navigation rows. The
// dialogs and flags a feature shows over it are its own setters'
// (page_setters.h). Does not enter the backend_sync guard itself.
void push_shell_state(ui::MainWindow& w, const AppState& s);
// refresh_page_titles, push_shell_state, then every setter of page_setters()
// inside one backend_sync level.
void refresh_all_pages(ui::MainWindow& w, AppState& s);

// UI thread, AppState unlocked. A status line and its log entry, kept in the
// state, then the frame and the log page while the window is there.
void report_status(const Backend& b, std::string status, LogEntry entry);

// UI thread, AppState unlocked. The outcome of showing a location: on success
// (`error` empty) `opened` as status and INFO line; else `failed` as status
// and an ERROR line of `failed_log` and the error text.
void report_location_shown(const Backend& b, const std::string& error, std::string opened, std::string failed,
                           const std::string& failed_log);

}  // namespace brenvo
