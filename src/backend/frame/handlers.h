#pragma once
// Every backend handler of the main window's callbacks, in the window's slot
// order, and the starters that features share. Each handler runs on the UI
// thread with the context of the closure that install_callback_handlers()
// made. Each is defined in its feature's own file.
#include <filesystem>
#include <string>

#include "backend/frame/navigation.h"
#include "core/app_types.h"
#include "core/bridge.h"

namespace brenvo {

// ---- Handlers (slot order of the window's callbacks)
// The title bar's window controls and the menu close need only the window;
// quit needs nothing at all, so it works whatever state the program is in.
void on_pick_duplicate_folder(const Backend& b);
void on_apply_dns_settings(const Backend& b);
void on_apply_dns_row(const Backend& b, int row);
void on_apply_fastest_dns(const Backend& b);
void on_stop_scan(const Backend& b);
void on_cancel_overview_scan(const Backend& b);
void on_cancel_repair_action(const Backend& b);
void on_keep_uninstall_residue(const Backend& b);
void on_clean_cdrive(const Backend& b);
void on_clean_junk(const Backend& b);
void on_clean_registry(const Backend& b);
void on_dismiss_update(const Backend& b);
void on_close_window(const WindowHandle& window);
void on_run_repair_action(const Backend& b);
void on_clean_uninstall_residue(const Backend& b);
void on_copy_text(const Backend& b, const std::string& label, const std::string& text);
void on_delete_duplicate_file(const Backend& b, int row);
void on_delete_large_file(const Backend& b, int row);
void on_delete_selected_duplicates(const Backend& b);
void on_delete_selected_large_files(const Backend& b);
void on_dns_preset_changed(const Backend& b);
void on_quit_app();
void on_close_software_details(const Backend& b);
void on_close_software_menu(const WindowHandle& window);
void set_autostart(const Backend& b);
void on_reload_software(const Backend& b);
void on_load_more_software(const Backend& b);
void on_load_startup_items(const Backend& b);
void on_minimize_window(const WindowHandle& window);
void on_duplicate_next_page(const Backend& b);
void on_open_software_location(const Backend& b, int row);
void on_open_duplicate_location(const Backend& b, int row);
void on_open_duplicate_finder(const Backend& b);
void on_open_link(const Backend& b, const std::string& url);
void on_open_large_file_location(const Backend& b, int row);
void on_open_network_tool(const Backend& b, int tool);
void on_launch_tool(const Backend& b, int tile);
void on_open_startup_location(const Backend& b, int row);
void on_open_task_manager(const Backend& b);
void on_duplicate_prev_page(const Backend& b);
void on_scan_and_clean_junk(const Backend& b);
void on_refresh_network_info(const Backend& b);
void on_analyze_temp_files(const Backend& b);
void on_refresh_system_status(const Backend& b);
void on_refresh_status_tick(const Backend& b);
void on_free_memory(const Backend& b);
void on_remove_duplicate_folder(const Backend& b, int row);
void on_repair_network(const Backend& b);
void on_repair_diagnosis_item(const Backend& b, int row);
void on_restore_default_folders(const Backend& b);
void on_diagnose_network(const Backend& b);
void on_start_speed_test(const Backend& b);
void on_request_repair_action(const Backend& b, int action);
void on_apply_settings(const Backend& b);
void on_scan_cdrive(const Backend& b);
void on_scan_duplicates(const Backend& b);
void on_scan_junk(const Backend& b);
void on_scan_large_files(const Backend& b);
void on_scan_registry(const Backend& b);
void on_search_software(const Backend& b);
void on_show_software_details(const Backend& b, int row);
void on_switch_page(const Backend& b, int slot);
void on_select_all_cdrive(const Backend& b, bool checked);
void on_select_all_duplicates(const Backend& b, bool checked);
void on_select_all_junk(const Backend& b, bool checked);
void on_select_all_large_files(const Backend& b, bool checked);
void on_select_all_registry(const Backend& b, bool checked);
void on_toggle_cdrive_item(const Backend& b, int row, bool checked);
void on_toggle_duplicate_file(const Backend& b, int row, bool checked);
void on_toggle_junk_item(const Backend& b, int row, bool checked);
void on_toggle_large_file(const Backend& b, int row, bool checked);
void on_toggle_registry_item(const Backend& b, int row, bool checked);
void on_settings_changed(const Backend& b);
void on_open_software_menu(const Backend& b, int row, float x, float y);
void on_back_to_clean_home(const Backend& b);
void on_back_to_network_home(const Backend& b);
void on_software_sort_changed(const Backend& b);
void on_drag_window(const WindowHandle& window);
void on_test_all_dns(const Backend& b);
void on_help_menu_action(const Backend& b, int entry);
void on_set_startup_item_enabled(const Backend& b, int row, bool enabled);
void on_toggle_maximize(const WindowHandle& window);
void on_uninstall_software(const Backend& b, int row);
void on_update_now(const Backend& b);

// ---- Starters other features call
// The software inventory load (first load of the software page, reload).
void start_software_load(const Backend& b);
// The network information read (opening the information view).
void start_network_info_read(const Backend& b);
// Writes the settings snapshot to `path` on a short-lived thread.
void start_settings_save(const Backend& b, std::filesystem::path path, SettingsData snapshot);

}  // namespace brenvo
