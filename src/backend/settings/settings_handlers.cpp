// Handlers of the settings dialog and of start with Windows, and the save
// that every settings change starts.
#include "backend/settings/settings_handlers.h"

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "platform/process.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

void render_settings_change(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        push_shell_state(w, s);
        push_log_page(w, s);
        push_settings(w, s);
    });
}

}  // namespace

void start_settings_save(const Backend& b, std::filesystem::path path, SettingsData snapshot) {
    Backend ctx = b;
    save_settings(snapshot, path, [ctx](const std::optional<std::string>& error) {
        if (!error) return;
        // A failed write must not leave "设置已保存" standing.
        std::string text = *error;
        ctx.post_locked([text](AppState& s, ui::MainWindow& w) {
            s.status_text = std::string(kSettingsSaveFailedStatus);
            push_log_entry(s.log, log_entry_error(std::string(kSettingsSaveFailedLogPrefix) + text));
            push_shell_state(w, s);
            push_log_page(w, s);
        });
    });
}

void on_settings_changed(const Backend& b) {
    auto window = b.window.upgrade();
    if (!window) return;
    const ui::ShellPort& w = ui::shell_port(*window);
    std::filesystem::path path;
    SettingsData snapshot;
    {
        auto s = b.state.lock();
        s->settings->auto_release_enabled = w.get_auto_release_enabled();
        s->settings->auto_release_threshold =
            static_cast<std::uint8_t>(static_cast<unsigned>(w.get_auto_release_threshold()) & 0xFFu);
        s->settings->dark_mode = w.get_dark_mode();
        s->settings->minimize_to_tray = w.get_tray_on_close();
        s->status_text = "设置已更新";
        push_log_entry(s->log, log_entry_info("已更新设置"));
        path = s->settings_path;
        snapshot = *s->settings;
    }
    start_settings_save(b, std::move(path), std::move(snapshot));
    render_settings_change(b);
}

void on_apply_settings(const Backend& b) {
    std::filesystem::path path;
    SettingsData snapshot;
    {
        auto s = b.state.lock();
        s->status_text = "设置已保存";
        push_log_entry(s->log, log_entry_info("已保存设置"));
        path = s->settings_path;
        snapshot = *s->settings;
    }
    start_settings_save(b, std::move(path), std::move(snapshot));
    b.with_window([](AppState& s, ui::MainWindow& w) {
        push_shell_state(w, s);
        push_log_page(w, s);
    });
}

void set_autostart(const Backend& b) {
    auto window = b.window.upgrade();
    if (!window) return;
    bool on = ui::shell_port(*window).get_launch_on_startup();
    std::optional<std::string> error;
    std::string exe;
    if (on) {
        auto path = current_executable_path();
        if (auto* e = std::get_if<OsError>(&path))
            error = e->text();
        else
            exe = std::get<std::string>(path);
    }
    bool save = false;
    std::filesystem::path path;
    SettingsData snapshot;
    {
        auto s = b.state.lock();
        if (!error) error = write_autostart_value(on, exe);
        if (!error) {
            s->settings->launch_on_startup = on;
            std::string text = on ? "已开启开机启动" : "已关闭开机启动";
            s->status_text = text;
            push_log_entry(s->log, log_entry_info(text));
            save = true;
            path = s->settings_path;
            snapshot = *s->settings;
        } else {
            s->status_text = "开机启动设置失败";
            push_log_entry(s->log, log_entry_error("开机启动设置失败：" + *error));
        }
    }
    if (save) start_settings_save(b, std::move(path), std::move(snapshot));
    render_settings_change(b);
}

}  // namespace brenvo
