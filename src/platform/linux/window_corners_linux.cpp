#include "platform/window_corners.h"

namespace brenvo {

// X11 window managers draw a frameless window's corners as they see fit and
// take no preference from the program.
bool ask_window_corners(std::uintptr_t, CornerPreference) {
    return false;
}

}  // namespace brenvo
