#pragma once
// The main window's QWindow as the backend's NativeWindow.
#include <QPointer>
#include <QWindow>

#include "platform/native_window.h"

namespace brenvo {

class QtNativeWindow : public NativeWindow {
public:
    // `window` may come later (attach): until then every call does nothing.
    explicit QtNativeWindow(QWindow* window) : window_(window) {}
    void attach(QWindow* window) { window_ = window; }

    bool is_minimized() const override;
    void set_minimized(bool minimized) override;
    bool is_maximized() const override;
    void set_maximized(bool maximized) override;
    void set_taskbar_visible(bool visible) override;
    void show_and_raise() override;
    void request_repaint() override;
    void start_system_move() override;
    void set_corner_preference(CornerPreference preference) override;
    void set_frame_shadow(bool on) override;

private:
    QPointer<QWindow> window_;
    bool hidden_from_taskbar_ = false;
};

}  // namespace brenvo
