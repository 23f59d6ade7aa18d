#pragma once
// Minimise, maximise, move and close of the frameless main window, and the
// tray icon that the window can be hidden to.
#include <functional>
#include <memory>

#include "platform/event_loop.h"
#include "platform/native_window.h"
#include "platform/tray.h"

namespace brenvo {

constexpr int kTrayTickMs = 120;
constexpr int kHideToTrayDelayMs = 350;

struct WindowShellHooks {
    // The window's close-behaviour choice (`tray_on_close`).
    std::function<bool()> tray_on_close;
    // Writes the window's `window_maximized` property.
    std::function<void(bool)> set_window_maximized;
    // Ends the event loop.
    std::function<void()> quit_loop;
};

class WindowShell : public std::enable_shared_from_this<WindowShell> {
public:
    WindowShell(EventLoop& loop, std::weak_ptr<NativeWindow> window, WindowShellHooks hooks);

    // Handlers of the title bar's callbacks and the UI's quit action.
    void on_close_window();
    void on_quit_app();
    void on_minimize_window();
    void on_toggle_maximize();
    void on_drag_window();

    void apply_window_frame(bool maximized, bool shadow_allowed);

    // Creates the tray icon and starts the 120 ms tick. Failures are silent:
    // the program then runs without a tray icon. Returns whether it exists.
    bool create_tray(TrayFacility& facility);
    void remove_tray_icon();
    bool has_tray_icon() const { return tray_icon_ != nullptr; }
    // The tray's show path: used by the tray and by anything that must bring
    // the window back in front with its taskbar button.
    void show_from_tray();

    bool hidden_to_tray() const { return hidden_to_tray_; }

private:
    void tray_timer_start();
    void tray_tick();
    void finish_hide_to_tray();

    EventLoop& loop_;
    std::weak_ptr<NativeWindow> window_;
    WindowShellHooks hooks_;
    bool hidden_to_tray_ = false;
    std::shared_ptr<TrayChannel> channel_;
    std::unique_ptr<TrayIcon> tray_icon_;
};

}  // namespace brenvo
