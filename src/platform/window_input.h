#pragma once
// Other programs' top-level windows and the mouse, as far as the jump into
// Task Manager's performance page needs them: find a window by its class,
// read its rectangle and DPI, bring it to the front, ask which top-level
// window lies under a screen point, read and move the cursor, and send one
// left click at the cursor.
//
// Screen coordinates are physical pixels; a window on a monitor left of or
// above the primary one has negative coordinates. This machine's desktop has
// no such windows: its implementation finds none, so every caller ends on its
// "not found" path.
#include <cstdint>
#include <optional>
#include <string>

namespace brenvo {

// An opaque handle of another program's top-level window; never 0.
using ForeignWindow = std::uintptr_t;

struct ScreenPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

class WindowInput {
public:
    virtual ~WindowInput() = default;
    // The top-level window of that class, whatever its title (FindWindowW).
    virtual std::optional<ForeignWindow> find_window(const std::string& class_name) = 0;
    virtual std::optional<ScreenRect> window_rect(ForeignWindow window) = 0;
    // SetForegroundWindow: false when the system refused.
    virtual bool bring_to_front(ForeignWindow window) = 0;
    // GetDpiForWindow: 0 when it cannot be read.
    virtual std::uint32_t window_dpi(ForeignWindow window) = 0;
    // The top-level window that contains the point, seen from above (what a
    // click there would reach); nullopt when none does.
    virtual std::optional<ForeignWindow> top_level_window_at(ScreenPoint point) = 0;
    virtual std::optional<ScreenPoint> cursor_position() = 0;
    virtual bool set_cursor_position(ScreenPoint point) = 0;
    // Left button down then up at the cursor, in one SendInput call (no
    // movement, no absolute coordinates). The number of inputs the system
    // accepted: 2 when the click went through.
    virtual unsigned send_left_click() = 0;
};

// The process-wide service: this machine's unless a test installs another.
WindowInput& window_input();
void set_window_input_for_testing(WindowInput* service);  // nullptr restores the real one

}  // namespace brenvo
