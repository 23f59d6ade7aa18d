#include "platform/qt/qt_native_window.h"

#include "platform/window_corners.h"

namespace brenvo {

bool QtNativeWindow::is_minimized() const {
    if (!window_) return false;
    // A window taken off the taskbar is still minimised as far as the program is concerned.
    return hidden_from_taskbar_ || (window_->windowStates() & Qt::WindowMinimized);
}

void QtNativeWindow::set_minimized(bool minimized) {
    if (!window_) return;
    if (minimized)
        window_->showMinimized();
    else
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
}

bool QtNativeWindow::is_maximized() const {
    return window_ && (window_->windowStates() & Qt::WindowMaximized);
}

void QtNativeWindow::set_maximized(bool maximized) {
    if (!window_) return;
    if (maximized)
        window_->showMaximized();
    else
        window_->showNormal();
}

void QtNativeWindow::set_taskbar_visible(bool visible) {
    if (!window_) return;
    // X11 desktops have no portable "skip taskbar" switch for a mapped window;
    // unmapping the minimised window takes its button away, and the tray's
    // show path maps it again.
    if (!visible && !hidden_from_taskbar_) {
        hidden_from_taskbar_ = true;
        window_->hide();
    } else if (visible && hidden_from_taskbar_) {
        hidden_from_taskbar_ = false;
        window_->showMinimized();
    }
}

void QtNativeWindow::show_and_raise() {
    if (!window_) return;
    hidden_from_taskbar_ = false;
    Qt::WindowStates states = window_->windowStates() & ~Qt::WindowMinimized;
    if (states & Qt::WindowMaximized)
        window_->showMaximized();
    else
        window_->showNormal();
    window_->raise();
    window_->requestActivate();
}

void QtNativeWindow::request_repaint() {
    if (window_) window_->requestUpdate();
}

void QtNativeWindow::start_system_move() {
    if (window_) window_->startSystemMove();
}

void QtNativeWindow::set_corner_preference(CornerPreference preference) {
    // A refusal (a system before Windows 11, an X11 window manager) leaves the
    // corners as the window manager draws them; there is nothing else to try.
    if (window_) ask_window_corners(static_cast<std::uintptr_t>(window_->winId()), preference);
}

// A frameless window's system shadow needs a system frame kept and hidden,
// which the toolkit's frameless window does not have; its own drawing stands
// in for it.

void QtNativeWindow::set_frame_shadow(bool) {}

}  // namespace brenvo
