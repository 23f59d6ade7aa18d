#include "backend/software/software_list.h"

#include <algorithm>

#include "backend/frame/explorer.h"
#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/pages/program_icons.h"
#include "backend/pages/software_pages.h"
#include "backend/software/software_load.h"
#include "backend/software/uninstall_residue.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "window/ports/software.h"

namespace brenvo {

std::variant<std::filesystem::path, std::string> software_location_target(const SoftwareItem& item) {
    std::optional<std::filesystem::path> target;
    if (!trim(item.install_location).empty()) {
        target = registry_path_to_local(item.install_location);
    } else if (std::optional<IconLocation> icon = find_program_icon(item)) {
        target = icon->file;
    }
    if (!target || !fs::path_exists(*target)) return std::string(kNoSoftwareLocation);
    return *target;
}

void on_search_software(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        s.software_query = ui::software_port(w).get_software_search_text();
        rebuild_visible_software(s);
        push_overview_page(w, s);
        push_software_list(w, s);
    });
}

void on_software_sort_changed(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        // A negative key reads as a huge column: inventory order, like any unknown one.
        s.software_sort_column = static_cast<std::uint64_t>(
            static_cast<std::int64_t>(ui::software_port(w).get_software_sort_key()));
        s.software_sort_descending = ui::software_port(w).get_software_sort_order();
        rebuild_visible_software(s);
        s.status_text = "软件排序已更新";
        push_shell_state(w, s);
        push_overview_page(w, s);
        push_software_list(w, s);
    });
}

void on_reload_software(const Backend& b) {
    start_software_load(b);
}

void on_load_more_software(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        const std::uint64_t total = s.visible_software.size();
        if (s.software_loading_more || s.software_shown >= total) return;
        s.software_loading_more = true;
        ui::software_port(w).set_software_loading_more(true);
        s.software_shown = std::min(total, s.software_shown + kSoftwarePageRows);
        push_overview_page(w, s);
        push_software_list(w, s);
        s.software_loading_more = false;
        ui::software_port(w).set_software_loading_more(false);
        ui::software_port(w).set_software_has_more(s.software_shown < total);
    });
}

void on_show_software_details(const Backend& b, int row) {
    b.with_window([row](AppState& s, ui::MainWindow& w) {
        if (std::optional<SoftwareItem> item = software_entry_at(s, row)) {
            s.selected_software_key = item->registry_key;
            s.software_details_shown = true;
            s.status_text = "已选择：" + item->display_name;
        }
        push_shell_state(w, s);
        push_software_list(w, s);
    });
}

void on_close_software_details(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        s.selected_software_key.reset();
        s.software_details_shown = false;
        ui::software_port(w).set_software_details_open(false);
        push_software_list(w, s);
    });
}

void on_open_software_menu(const Backend& b, int row, float x, float y) {
    b.with_window([row, x, y](AppState& s, ui::MainWindow& w) {
        if (std::optional<SoftwareItem> item = software_entry_at(s, row)) {
            s.selected_software_key = item->registry_key;
            s.software_details_shown = false;
        }
        push_software_list(w, s);
        ui::software_port(w).set_software_menu_x(x);
        ui::software_port(w).set_software_menu_y(y);
        ui::software_port(w).set_software_menu_open(true);
    });
}

void on_close_software_menu(const WindowHandle& window) {
    if (auto w = window.upgrade()) ui::software_port(*w).set_software_menu_open(false);
}

void on_open_software_location(const Backend& b, int row) {
    std::optional<SoftwareItem> item;
    b.with_window([&](AppState& s, ui::MainWindow&) { item = software_entry_at(s, row); });
    if (!item) return;
    auto target = software_location_target(*item);
    run_aside<ExplorerOutcome>(
        b,
        [target, name = item->display_name] {
            if (const auto* path = std::get_if<std::filesystem::path>(&target))
                return open_in_explorer(*path, name);
            return ExplorerOutcome{false, std::string(kNoSoftwareLocation)};
        },
        [](const Backend& b, const ExplorerOutcome& opened) {
            report_location_shown(b, opened.ok ? std::string() : opened.text, opened.text, "打开位置失败",
                                  "打开位置失败：");
        });
}

}  // namespace brenvo
