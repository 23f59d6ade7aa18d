#include "backend/wiring/app_setup.h"

#include "backend/clean/quick_clean.h"
#include "backend/clean/registry_clean.h"
#include "backend/files/duplicates.h"
#include "backend/frame/catalogue.h"
#include "backend/frame/navigation.h"
#include "backend/network/dns_switch.h"
#include "backend/network/network_tables.h"
#include "backend/overview/system_status.h"
#include "backend/quick_access/tool_catalogue.h"
#include "backend/repair/repair_catalogue.h"
#include "backend/software/software_load.h"
#include "backend/update/launch_stats.h"
#include "backend/update/update_flow.h"
#include "backend/wiring/callbacks.h"
#include "backend/wiring/desktop_handlers.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "core/version.h"
#include "platform/win_env.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using std::chrono::milliseconds;

void arm(const Backend& b, int delay_ms, std::function<void(const Backend&)> action) {
    if (!b.loop) return;
    b.loop->start_timer(milliseconds(delay_ms), [b, action = std::move(action)] {
        if (!b.window.alive()) return;
        action(b);
    });
}

ui::rows::ToolTile tool_tile(std::string_view icon, std::string_view title, std::string_view description,
                             int group) {
    ui::rows::ToolTile tile;
    tile.icon = icon;
    tile.title = title;
    tile.description = description;
    tile.group = group;
    return tile;
}

}  // namespace

void push_fixed_lists(ui::MainWindow& w) {
    w.set_app_version(kCurrentVersion);
    std::vector<ui::rows::ToolTile> tiles;
    for (const auto& t : tool_catalogue())
        tiles.push_back(tool_tile(t.icon, t.title, t.description, t.group));
    w.set_tool_tiles(std::move(tiles));
    std::vector<ui::rows::ToolTile> actions;
    for (const auto& a : repair_catalogue())
        actions.push_back(tool_tile(a.icon, a.title, a.subtitle, a.group));
    w.set_repair_actions(std::move(actions));
    w.set_software_sort_options({kSoftwareSortOptions.begin(), kSoftwareSortOptions.end()});
    w.set_dns_preset_names({kDnsPresetLabels.begin(), kDnsPresetLabels.end()});
}

AppState initial_app_state(SettingsData settings, std::filesystem::path settings_path) {
    AppState s;
    fill_fixed_rows(s);
    s.settings = std::move(settings);
    s.settings_path = std::move(settings_path);
    refresh_page_titles(s);
    push_log_entry(s.log, log_entry_info("Brenvo 已启动"));
    return s;
}

AppRuntime app_setup_without_start_tasks(const AppSetupInput& in) {
#ifndef _WIN32
    // reg.exe, which the registry clean exports keys with, is a tool of this program here.
    ensure_reg_export_standin();
#endif
    // Settings, corrected start page and the Run value.
    std::filesystem::path settings_path = settings_file_path();
    SettingsData settings = load_startup_settings(settings_path);

    AppState initial = initial_app_state(settings, settings_path);
#ifndef _WIN32
    // The profile's environment file that the start left out.
    if (auto problem = windows_environment_problem())
        push_log_entry(initial.log, log_entry_warn(ignored_windows_environment_text(*problem)));
#endif
    std::vector<std::string> skipped_locations;
    initial.scan_locations = default_scan_locations(&skipped_locations);
    for (const std::string& line : skipped_locations) push_log_entry(initial.log, log_entry_warn(line));
    SharedState state(std::move(initial));
    Backend b = make_backend(state, in.window, in.loop, in.thread_starter);

    AppRuntime rt;
    rt.backend = b;
    WindowShellHooks hooks;
    std::weak_ptr<ui::MainWindow> weak_window = in.window;
    hooks.tray_on_close = [weak_window] {
        auto w = weak_window.lock();
        return w && w->get_tray_on_close();
    };
    hooks.set_window_maximized = [weak_window](bool m) {
        if (auto w = weak_window.lock()) w->set_window_maximized(m);
    };
    EventLoop* loop = in.loop;
    hooks.quit_loop = [loop] {
        if (loop) loop->quit();
    };
    rt.shell = std::make_shared<WindowShell>(*in.loop, in.native_window, std::move(hooks));
    set_window_shell(rt.shell);
    set_update_frame(update_frame_of(rt.shell));

    // Window frame: square corners when the window starts maximised.
    auto native = in.native_window.lock();
    rt.shell->apply_window_frame(native && native->is_maximized(), false);

    // Global shortcuts count only while the window is minimised or in the tray.
    std::weak_ptr<NativeWindow> weak_native = in.native_window;
    std::weak_ptr<WindowShell> weak_shell = rt.shell;
    rt.shortcuts = install_global_shortcuts(
        b,
        [weak_native, weak_shell] {
            auto s = weak_shell.lock();
            auto n = weak_native.lock();
            return (s && s->hidden_to_tray()) || (n && n->is_minimized());
        },
        in.start_shortcut_poller);

    if (in.tray) rt.shell->create_tray(*in.tray);

    push_fixed_lists(*in.window);
    {
        auto s = state.lock();
        refresh_all_pages(*in.window, *s);
    }
    install_callback_handlers(*in.window, b);
    return rt;
}

void arm_start_tasks(const Backend& b) {
    // In this order of arming.
    arm(b, 32, [](const Backend& x) { start_status_refresh(x, StatusRefreshMode::Startup); });
    arm(b, 180, [](const Backend& x) { start_startup_dns_read(x); });
    arm(b, 900, [](const Backend& x) { start_status_refresh(x, StatusRefreshMode::Periodic); });
    arm(b, 1400, [](const Backend& x) { start_temp_analysis(x); });
    {
        auto s = b.state.lock();
        if (s->settings->page == Page::Uninstall && s->software_items.empty())
            arm(b, 220, [](const Backend& x) { start_software_load(x); });
    }
    arm(b, 5000, [](const Backend& x) { report_launch_and_fetch_ad(x); });
    for (int delay : {500, 1500, 3500}) arm(b, delay, start_startup_update_check);
}

AppRuntime app_setup(const AppSetupInput& in) {
    AppRuntime rt = app_setup_without_start_tasks(in);
    arm_start_tasks(rt.backend);
    return rt;
}

}  // namespace brenvo
