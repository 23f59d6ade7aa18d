#pragma once
// The program's own top-level window as the window manager sees it. The
// window has no system frame, so minimise, maximise, move and the taskbar
// button are asked for here.
namespace brenvo {

enum class CornerPreference { Square = 1, Round = 2 };

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual bool is_minimized() const = 0;
    virtual void set_minimized(bool minimized) = 0;
    virtual bool is_maximized() const = 0;
    virtual void set_maximized(bool maximized) = 0;
    // Whether the window has a taskbar button.
    virtual void set_taskbar_visible(bool visible) = 0;
    // Un-minimise, make visible and bring to the foreground.
    virtual void show_and_raise() = 0;
    virtual void request_repaint() = 0;
    // Starts the window manager's interactive move (the window follows the pointer).
    virtual void start_system_move() = 0;
    virtual void set_corner_preference(CornerPreference preference) = 0;
    virtual void set_frame_shadow(bool on) = 0;
};

}  // namespace brenvo
