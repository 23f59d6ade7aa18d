// Setters still being written; each is replaced by its page group's file.
#include "backend/pages/page_setters.h"

namespace brenvo {

void push_junk_list(ui::MainWindow&, const AppState&) {}
void push_cdrive_list(ui::MainWindow&, const AppState&) {}
void push_registry_list(ui::MainWindow&, const AppState&) {}
void push_large_file_list(ui::MainWindow&, const AppState&) {}
void push_duplicate_page(ui::MainWindow&, const AppState&) {}
void push_system_status(ui::MainWindow&, const AppState&) {}
void push_overview_page(ui::MainWindow&, const AppState&) {}
void push_log_page(ui::MainWindow&, const AppState&) {}
void push_settings(ui::MainWindow&, const AppState&) {}
void push_software_list(ui::MainWindow&, const AppState&) {}
void push_startup_list(ui::MainWindow&, const AppState&) {}
std::string residue_summary_text(const UninstallResult&) {
    return {};
}
std::string residue_size_text(const UninstallResult&) {
    return {};
}

}  // namespace brenvo
