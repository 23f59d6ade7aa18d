#include "backend/frame/callbacks.h"

#include <array>
#include <string>
#include <string_view>

#include "backend/frame/handlers.h"
#include "window/main_window.h"

namespace brenvo {

bool is_window_handled_callback(std::string_view name) {
    static constexpr std::array<std::string_view, 9> kWindowOwn = {
        "list_scrolled",          "status_poll_tick",      "advance_spinner_frame",
        "advance_task_progress",  "reset_memory_progress", "reset_clean_progress",
        "advance_progress_phase", "animate_progress_bar",  "list_scrolled_b"};
    for (std::string_view n : kWindowOwn)
        if (n == name) return true;
    return false;
}

void install_callback_handlers(ui::MainWindow& w, const Backend& b) {
    // The window controls hold the window only, quit holds nothing; every
    // other handler holds the whole context.
    const WindowHandle win = b.window;
    w.on_pick_duplicate_folder([b]() { on_pick_duplicate_folder(b); });
    w.on_apply_dns_settings([b]() { on_apply_dns_settings(b); });
    w.on_apply_dns_row([b](int row) { on_apply_dns_row(b, row); });
    w.on_apply_fastest_dns([b]() { on_apply_fastest_dns(b); });
    w.on_stop_scan([b]() { on_stop_scan(b); });
    w.on_cancel_overview_scan([b]() { on_cancel_overview_scan(b); });
    w.on_cancel_repair_action([b]() { on_cancel_repair_action(b); });
    w.on_keep_uninstall_residue([b]() { on_keep_uninstall_residue(b); });
    w.on_clean_cdrive([b]() { on_clean_cdrive(b); });
    w.on_clean_junk([b]() { on_clean_junk(b); });
    w.on_clean_registry([b]() { on_clean_registry(b); });
    w.on_dismiss_update([b]() { on_dismiss_update(b); });
    w.on_close_window([win]() { on_close_window(win); });
    w.on_run_repair_action([b]() { on_run_repair_action(b); });
    w.on_clean_uninstall_residue([b]() { on_clean_uninstall_residue(b); });
    w.on_copy_text([b](const std::string& label, const std::string& text) { on_copy_text(b, label, text); });
    w.on_delete_duplicate_file([b](int row) { on_delete_duplicate_file(b, row); });
    w.on_delete_large_file([b](int row) { on_delete_large_file(b, row); });
    w.on_delete_selected_duplicates([b]() { on_delete_selected_duplicates(b); });
    w.on_delete_selected_large_files([b]() { on_delete_selected_large_files(b); });
    w.on_dns_preset_changed([b]() { on_dns_preset_changed(b); });
    w.on_quit_app([]() { on_quit_app(); });
    w.on_close_software_details([b]() { on_close_software_details(b); });
    w.on_close_software_menu([win]() { on_close_software_menu(win); });
    w.on_autostart_changed([b]() { set_autostart(b); });
    w.on_reload_software([b]() { on_reload_software(b); });
    w.on_load_more_software([b]() { on_load_more_software(b); });
    w.on_load_startup_items([b]() { on_load_startup_items(b); });
    w.on_minimize_window([win]() { on_minimize_window(win); });
    w.on_duplicate_next_page([b]() { on_duplicate_next_page(b); });
    w.on_open_software_location([b](int row) { on_open_software_location(b, row); });
    w.on_open_duplicate_location([b](int row) { on_open_duplicate_location(b, row); });
    w.on_open_duplicate_finder([b]() { on_open_duplicate_finder(b); });
    w.on_open_link([b](const std::string& url) { on_open_link(b, url); });
    w.on_open_large_file_location([b](int row) { on_open_large_file_location(b, row); });
    w.on_open_network_tool([b](int view) { on_open_network_tool(b, view); });
    w.on_launch_tool([b](int tile) { on_launch_tool(b, tile); });
    w.on_open_startup_location([b](int row) { on_open_startup_location(b, row); });
    w.on_open_task_manager([b]() { on_open_task_manager(b); });
    w.on_duplicate_prev_page([b]() { on_duplicate_prev_page(b); });
    w.on_scan_and_clean_junk([b]() { on_scan_and_clean_junk(b); });
    w.on_refresh_network_info([b]() { on_refresh_network_info(b); });
    w.on_analyze_temp_files([b]() { on_analyze_temp_files(b); });
    w.on_refresh_system_status([b]() { on_refresh_system_status(b); });
    w.on_refresh_status_tick([b]() { on_refresh_status_tick(b); });
    w.on_free_memory([b]() { on_free_memory(b); });
    w.on_remove_duplicate_folder([b](int row) { on_remove_duplicate_folder(b, row); });
    w.on_repair_network([b]() { on_repair_network(b); });
    w.on_repair_diagnosis_item([b](int row) { on_repair_diagnosis_item(b, row); });
    w.on_restore_default_folders([b]() { on_restore_default_folders(b); });
    w.on_diagnose_network([b]() { on_diagnose_network(b); });
    w.on_start_speed_test([b]() { on_start_speed_test(b); });
    w.on_request_repair_action([b](int action) { on_request_repair_action(b, action); });
    w.on_apply_settings([b]() { on_apply_settings(b); });
    w.on_scan_cdrive([b]() { on_scan_cdrive(b); });
    w.on_scan_duplicates([b]() { on_scan_duplicates(b); });
    w.on_scan_junk([b]() { on_scan_junk(b); });
    w.on_scan_large_files([b]() { on_scan_large_files(b); });
    w.on_scan_registry([b]() { on_scan_registry(b); });
    w.on_search_software([b]() { on_search_software(b); });
    w.on_show_software_details([b](int row) { on_show_software_details(b, row); });
    w.on_switch_page([b](int slot) { on_switch_page(b, slot); });
    w.on_select_all_cdrive([b](bool checked) { on_select_all_cdrive(b, checked); });
    w.on_select_all_duplicates([b](bool checked) { on_select_all_duplicates(b, checked); });
    w.on_select_all_junk([b](bool checked) { on_select_all_junk(b, checked); });
    w.on_select_all_large_files([b](bool checked) { on_select_all_large_files(b, checked); });
    w.on_select_all_registry([b](bool checked) { on_select_all_registry(b, checked); });
    w.on_toggle_cdrive_item([b](int row, bool checked) { on_toggle_cdrive_item(b, row, checked); });
    w.on_toggle_duplicate_file([b](int row, bool checked) { on_toggle_duplicate_file(b, row, checked); });
    w.on_toggle_junk_item([b](int row, bool checked) { on_toggle_junk_item(b, row, checked); });
    w.on_toggle_large_file([b](int row, bool checked) { on_toggle_large_file(b, row, checked); });
    w.on_toggle_registry_item([b](int row, bool checked) { on_toggle_registry_item(b, row, checked); });
    w.on_settings_changed([b]() { on_settings_changed(b); });
    w.on_open_software_menu([b](int row, float x, float y) { on_open_software_menu(b, row, x, y); });
    w.on_back_to_clean_home([b]() { on_back_to_clean_home(b); });
    w.on_back_to_network_home([b]() { on_back_to_network_home(b); });
    w.on_software_sort_changed([b]() { on_software_sort_changed(b); });
    w.on_drag_window([win]() { on_drag_window(win); });
    w.on_test_all_dns([b]() { on_test_all_dns(b); });
    w.on_help_menu_action([b](int entry) { on_help_menu_action(b, entry); });
    w.on_set_startup_item_enabled(
        [b](int row, bool enabled) { on_set_startup_item_enabled(b, row, enabled); });
    w.on_toggle_maximize([win]() { on_toggle_maximize(win); });
    w.on_uninstall_software([b](int row) { on_uninstall_software(b, row); });
    w.on_update_now([b]() { on_update_now(b); });
}

}  // namespace brenvo
