#include <windows.h>
// Needs the types of windows.h.
#include <dwmapi.h>

#include "platform/window_corners.h"

namespace brenvo {

namespace {
// DWMWA_WINDOW_CORNER_PREFERENCE, named by the Windows 11 SDK only.
constexpr DWORD kCornerPreferenceAttribute = 33;
}  // namespace

bool ask_window_corners(std::uintptr_t native_handle, CornerPreference preference) {
    HWND window = reinterpret_cast<HWND>(native_handle);
    if (!window || !IsWindow(window)) return false;
    // The attribute's values: 1 do not round, 2 round.
    DWORD value = static_cast<DWORD>(preference);
    return SUCCEEDED(DwmSetWindowAttribute(window, kCornerPreferenceAttribute, &value, sizeof value));
}

}  // namespace brenvo
