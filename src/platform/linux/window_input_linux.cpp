// Other programs' windows on this machine. The windows the features look for
// (Task Manager's) exist only on Windows, so none is ever found, and nothing
// here moves the user's pointer or clicks.

#include "platform/native_services.h"
#include "platform/window_input.h"

namespace brenvo {
namespace {

class NoForeignWindows : public WindowInput {
public:
    std::optional<ForeignWindow> find_window(const std::string&) override { return std::nullopt; }
    std::optional<ScreenRect> window_rect(ForeignWindow) override { return std::nullopt; }
    bool bring_to_front(ForeignWindow) override { return false; }
    std::uint32_t window_dpi(ForeignWindow) override { return 0; }
    std::optional<ForeignWindow> top_level_window_at(ScreenPoint) override { return std::nullopt; }
    std::optional<ScreenPoint> cursor_position() override { return std::nullopt; }
    bool set_cursor_position(ScreenPoint) override { return false; }
    unsigned send_left_click() override { return 0; }
};

}  // namespace

// Never destroyed: a detached jump routine may still ask it while the process exits.
WindowInput& native::window_input() {
    static WindowInput* real = new NoForeignWindows;
    return *real;
}

}  // namespace brenvo
