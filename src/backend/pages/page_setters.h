#pragma once
// The page setters: each writes one page's part of AppState into the main
// window, rebuilding every property and list model it owns on each call.
// They run on the UI thread while the caller holds the AppState lock; list
// models are always replaced whole.
#include <span>

#include "core/app_state.h"

namespace brenvo {

// Cleaning results
void push_junk_list(ui::MainWindow& w, const AppState& s);
void push_cdrive_list(ui::MainWindow& w, const AppState& s);
void push_registry_list(ui::MainWindow& w, const AppState& s);
void push_large_file_list(ui::MainWindow& w, const AppState& s);
void push_duplicate_page(ui::MainWindow& w, const AppState& s);
// Overview, status, settings and log
void push_system_status(ui::MainWindow& w, const AppState& s);
void push_overview_page(ui::MainWindow& w, const AppState& s);
void push_log_page(ui::MainWindow& w, const AppState& s);
void push_settings(ui::MainWindow& w, const AppState& s);
// Software and startup items
void push_software_list(ui::MainWindow& w, const AppState& s);
void push_startup_list(ui::MainWindow& w, const AppState& s);
// Network tools
void push_network_info(ui::MainWindow& w, const AppState& s);
void push_network_diagnosis(ui::MainWindow& w, const AppState& s);
void push_dns_page(ui::MainWindow& w, const AppState& s);
// The dialogs and flags a feature shows over the window frame: the update
// dialog, the network tools' running flags and open view, the residue dialog
// of an uninstall and the repair confirmation. Their features write them
// when they change them; push_shell_state writes the frame alone.
void push_update_dialog(ui::MainWindow& w, const AppState& s);
void push_network_flags(ui::MainWindow& w, const AppState& s);
void push_residue_dialog(ui::MainWindow& w, const AppState& s);
void push_repair_confirmation(ui::MainWindow& w, const AppState& s);

using PageSetter = void (*)(ui::MainWindow&, const AppState&);
// The eighteen setters refresh_all_pages runs after push_shell_state, in its
// order: the dialogs and flags over the frame first, then the pages.
std::span<const PageSetter> page_setters();

}  // namespace brenvo
