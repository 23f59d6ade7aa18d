#include "backend/frame/window_shell.h"

#include <chrono>

namespace brenvo {

using std::chrono::milliseconds;

WindowShell::WindowShell(EventLoop& loop, std::weak_ptr<NativeWindow> window, WindowShellHooks hooks)
    : loop_(loop), window_(std::move(window)), hooks_(std::move(hooks)) {}

void WindowShell::on_close_window() {
    auto window = window_.lock();
    if (!window) {
        if (hooks_.quit_loop) hooks_.quit_loop();
        return;
    }
    if (hooks_.tray_on_close && hooks_.tray_on_close()) {
        hidden_to_tray_ = true;
        window->set_taskbar_visible(true);
        window->set_minimized(true);
        std::weak_ptr<WindowShell> self = weak_from_this();
        loop_.start_timer(milliseconds(kHideToTrayDelayMs), [self] {
            if (auto s = self.lock()) s->finish_hide_to_tray();
        });
        return;
    }
    remove_tray_icon();
    if (hooks_.quit_loop) hooks_.quit_loop();
}

void WindowShell::finish_hide_to_tray() {
    auto window = window_.lock();
    if (!hidden_to_tray_ || !window || !window->is_minimized()) return;
    // Without a tray icon nothing could bring a window back that has no
    // taskbar button, so it keeps the button.
    if (!tray_icon_) return;
    window->set_taskbar_visible(false);
}

void WindowShell::on_quit_app() {
    remove_tray_icon();
    if (hooks_.quit_loop) hooks_.quit_loop();
}

void WindowShell::on_minimize_window() {
    if (auto window = window_.lock()) window->set_minimized(true);
}

void WindowShell::on_toggle_maximize() {
    auto window = window_.lock();
    if (!window) return;
    bool maximized = !window->is_maximized();
    window->set_maximized(maximized);
    apply_window_frame(maximized, true);
}

void WindowShell::on_drag_window() {
    if (auto window = window_.lock()) window->start_system_move();
}

void WindowShell::apply_window_frame(bool maximized, bool shadow_allowed) {
    if (hooks_.set_window_maximized) hooks_.set_window_maximized(maximized);
    auto window = window_.lock();
    if (!window) return;
    window->set_corner_preference(maximized ? CornerPreference::Square : CornerPreference::Round);
    window->set_frame_shadow(shadow_allowed && !maximized);
}

bool WindowShell::create_tray(TrayFacility& facility) {
    if (channel_) return tray_icon_ != nullptr;
    channel_ = std::make_shared<TrayChannel>();
    TrayMenu menu{"Brenvo", "打开主界面", "退出软件"};
    std::string error;
    auto icon = facility.create(menu, channel_, &error);
    if (!icon) return false;  // "创建系统托盘失败：" + error is not shown to anyone
    tray_icon_ = std::move(icon);
    tray_timer_start();
    return true;
}

void WindowShell::remove_tray_icon() {
    tray_icon_.reset();
}

void WindowShell::tray_timer_start() {
    std::weak_ptr<WindowShell> self = weak_from_this();
    loop_.start_timer(milliseconds(kTrayTickMs), [self] {
        if (auto s = self.lock()) s->tray_tick();
    });
}

void WindowShell::show_from_tray() {
    hidden_to_tray_ = false;
    auto window = window_.lock();
    if (!window) return;
    window->set_taskbar_visible(true);
    window->show_and_raise();
    window->request_repaint();
    std::weak_ptr<NativeWindow> weak = window_;
    for (int delay : {16, 80, 180}) {
        loop_.start_timer(milliseconds(delay), [weak] {
            if (auto w = weak.lock()) w->request_repaint();
        });
    }
}

void WindowShell::tray_tick() {
    std::vector<TrayCommand> commands = channel_ ? channel_->drain() : std::vector<TrayCommand>{};
    if (window_.expired()) return;
    for (TrayCommand c : commands) {
        if (c == TrayCommand::Quit) {
            remove_tray_icon();
            if (hooks_.quit_loop) hooks_.quit_loop();
        } else {
            show_from_tray();
        }
    }
    tray_timer_start();
}

}  // namespace brenvo
