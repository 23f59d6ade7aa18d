#include "backend/software/software_load.h"

#include "backend/frame/navigation.h"
#include "backend/pages/software_pages.h"
#include "core/log.h"
#include "system/software_inventory.h"
#include "window/ports/software.h"

namespace brenvo {

void start_software_load(const Backend& b) {
    begin_counted_run(b, "正在加载软件列表...");
    // A load that never ran must not leave the window busy for good.
    start_worker(
        b, [b] { read_installed_software(b); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                s.status_text = "加载软件列表失败：" + error;
                push_log_entry(s.log, log_entry_error(s.status_text));
                finish_counted_run(s);
                refresh_all_pages(w, s);
            });
        });
}

void read_installed_software(const Backend& b) {
    std::vector<SoftwareItem> items = read_software_inventory();
    b.post_locked([items = std::move(items)](AppState& s, ui::MainWindow& w) mutable {
        apply_software_list(s, w, std::move(items));
    });
}

void apply_software_list(AppState& s, ui::MainWindow& w, std::vector<SoftwareItem> items) {
    s.software_items = std::move(items);
    clear_software_icon_cache();
    rebuild_visible_software(s);
    s.status_text = "软件列表已加载";
    push_log_entry(s.log, log_entry_info("已重新加载软件列表"));
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

}  // namespace brenvo
