#pragma once
// The corners the desktop window manager gives a top-level window of ours.
// The window has no system frame, so on Windows 11 its corners stay square
// unless they are asked for; older systems and other desktops refuse the ask,
// which leaves the window as it is.
#include <cstdint>

#include "platform/native_window.h"

namespace brenvo {

// native_handle: the window's system handle (an HWND on Windows). True when
// the window manager took the preference.
bool ask_window_corners(std::uintptr_t native_handle, CornerPreference preference);

}  // namespace brenvo
