// Handlers of the callbacks that belong to no single feature: switching the
// page, the title bar's window controls, copying a value, the about dialog's
// links and the help menu.
#include "backend/wiring/desktop_handlers.h"

#include "backend/frame/catalogue.h"
#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/settings/settings_handlers.h"
#include "backend/software/software_load.h"
#include "backend/update/update_flow.h"
#include "base/unicode.h"
#include "core/endpoints.h"
#include "core/log.h"
#include "core/open_url.h"
#include "core/settings_records.h"
#include "platform/clipboard.h"

namespace brenvo {
namespace {

std::shared_ptr<WindowShell>& shell_slot() {
    static std::shared_ptr<WindowShell> shell;
    return shell;
}

std::string link_label(const std::string& url) {
    if (url == endpoints::site_root()) return "官网";
    if (url == endpoints::download_page()) return "更多软件";
    if (url == endpoints::help_documents()) return "帮助";
    return "链接";
}

}  // namespace

void set_window_shell(std::shared_ptr<WindowShell> shell) {
    shell_slot() = std::move(shell);
}
std::shared_ptr<WindowShell> window_shell() {
    return shell_slot();
}

void on_switch_page(const Backend& b, int slot) {
    Page page = page_at_slot(slot);
    std::filesystem::path path;
    SettingsData snapshot;
    {
        auto s = b.state.lock();
        s->settings->page = page;
        s->cleanup_tool = CleanupTool::None;
        s->network_view = NetworkView::Home;
        s->repair_confirm_open = false;
        s->pending_repair_action.reset();
        refresh_page_titles(*s);
        s->status_text = "已切换到 " + std::string(page_title(page));
        path = s->settings_path;
        snapshot = *s->settings;
    }
    start_settings_save(b, std::move(path), std::move(snapshot));
    b.with_window([](AppState& s, ui::MainWindow& w) { refresh_all_pages(w, s); });
    if (page == Page::Uninstall) {
        bool empty = b.state.lock()->software_items.empty();
        if (empty) start_software_load(b);
    }
}

void on_close_window(const WindowHandle& window) {
    auto shell = shell_slot();
    if (!shell) return;
    // A window that is gone has nothing to hide to the tray.
    if (window.alive())
        shell->on_close_window();
    else
        shell->on_quit_app();
}

void on_quit_app() {
    if (auto shell = shell_slot()) shell->on_quit_app();
}

void on_minimize_window(const WindowHandle& window) {
    if (!window.alive()) return;
    if (auto shell = shell_slot()) shell->on_minimize_window();
}

void on_toggle_maximize(const WindowHandle& window) {
    if (!window.alive()) return;
    if (auto shell = shell_slot()) shell->on_toggle_maximize();
}

void on_drag_window(const WindowHandle& window) {
    if (!window.alive()) return;
    if (auto shell = shell_slot()) shell->on_drag_window();
}

void on_copy_text(const Backend& b, const std::string& label, const std::string& text) {
    std::string value = trim(text);
    std::optional<std::string> failure;
    if (value.empty())
        failure = "没有可复制的内容";
    else
        failure = clipboard().set_text(value);
    if (!failure)
        report_status(b, label + " 已复制", log_entry_info("已复制" + label));
    else
        report_status(b, label + " 复制失败", log_entry_error(label + "复制失败：" + *failure));
}

void on_open_link(const Backend& b, const std::string& url) {
    run_aside<OpenUrlResult>(
        b, [url] { return open_url(url); },
        [url, label = link_label(url)](const Backend& b, const OpenUrlResult& r) {
            if (r.ok)
                report_status(b, "已打开" + label, log_entry_info("已打开" + label + "：" + url));
            else
                report_status(b, "打开" + label + "失败",
                              log_entry_error("打开" + label + "失败：" + r.text));
        });
}

void on_help_menu_action(const Backend& b, int entry) {
    if (entry == 3) {
        start_update_check(b, true);
        return;
    }
    if (entry == 1 || entry == 4) {
        const std::string& address = entry == 1 ? endpoints::help_documents() : endpoints::download_page();
        std::string label = entry == 1 ? "帮助" : "更多软件";
        run_aside<OpenUrlResult>(
            b, [address] { return open_url(address); },
            [address, label](const Backend& b, const OpenUrlResult& r) {
                if (r.ok)
                    report_status(b, "已打开" + label, log_entry_info("已打开" + label + "：" + address));
                else
                    report_status(b, r.text, log_entry_info(r.text));
            });
        return;
    }
    report_status(b, "未识别的菜单操作", log_entry_info("未识别的菜单操作"));
}

}  // namespace brenvo
