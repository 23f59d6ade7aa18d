#pragma once
// Turns a freshly created main window into the running application: the
// settings, the one AppState, the window frame, the global shortcuts, the
// tray, the fixed lists, the first render, the callback handlers and the
// start-up one-shots. Runs once, on the UI thread, before the window shows.
#include <filesystem>
#include <memory>

#include "backend/frame/window_shell.h"
#include "backend/wiring/shortcuts.h"
#include "core/bridge.h"
#include "platform/native_window.h"
#include "platform/tray.h"

namespace brenvo {

struct AppSetupInput {
    std::shared_ptr<ui::MainWindow> window;
    EventLoop* loop = nullptr;
    std::weak_ptr<NativeWindow> native_window;
    TrayFacility* tray = nullptr;  // nullptr: no tray icon can be made
    bool start_shortcut_poller = true;
    ThreadStarter thread_starter;  // empty: real threads
};

struct AppRuntime {
    Backend backend;
    std::shared_ptr<WindowShell> shell;
    std::shared_ptr<ShortcutChannel> shortcuts;
};

AppRuntime app_setup(const AppSetupInput& input);

// app_setup in two steps, for a caller that sets up before its window exists
// and arms the start-up one-shots (status, DNS, temp analysis, update checks,
// the launch report) only once the window does, so that none of them starts
// while the window is still being made.
AppRuntime app_setup_without_start_tasks(const AppSetupInput& input);
void arm_start_tasks(const Backend& b);

// The state as the application setup creates it: the catalogue's fixed rows,
// the given settings, the start entry of the log and the titles of the loaded
// page. The default duplicate scan locations are the setup's to fill.
AppState initial_app_state(SettingsData settings, std::filesystem::path settings_path);

// Fills the window's fixed lists: version, tool tiles, repair actions, the
// software sort options and the DNS preset labels.
void push_fixed_lists(ui::MainWindow& w);

}  // namespace brenvo
