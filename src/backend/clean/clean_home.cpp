// The handler that leaves a cleanup tool's page for the clean page's home,
// with the totals of every tool as they stand.
#include "backend/clean/clean_home.h"

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"

namespace brenvo {

void on_back_to_clean_home(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        if (s.scan_running) return;  // the scan must be stopped first
        s.cleanup_tool = CleanupTool::None;
        s.status_text = "已返回清理加速主页";
        push_shell_state(w, s);
        push_overview_page(w, s);
        push_junk_list(w, s);
        push_cdrive_list(w, s);
        push_registry_list(w, s);
        push_large_file_list(w, s);
        push_duplicate_page(w, s);
        push_startup_list(w, s);
    });
}

}  // namespace brenvo
