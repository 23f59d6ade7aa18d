// The corner ask reaches the window manager for a real top-level window and
// is refused for a handle that names no window.
#include <windows.h>
// Needs the types of windows.h.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/window_corners.h"

namespace brenvo {
namespace {

HWND frameless_window() {
    return ::CreateWindowExW(0, L"STATIC", L"corners", WS_POPUP, 10, 10, 200, 100, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

TEST(WindowCorners, ATopLevelWindowTakesEitherPreferenceAndAGoneOneNone) {
    HWND window = frameless_window();
    ASSERT_NE(window, nullptr);
    const auto handle = reinterpret_cast<std::uintptr_t>(window);
    EXPECT_TRUE(ask_window_corners(handle, CornerPreference::Square));
    EXPECT_TRUE(ask_window_corners(handle, CornerPreference::Round));
    ASSERT_TRUE(::DestroyWindow(window));
    EXPECT_FALSE(ask_window_corners(handle, CornerPreference::Round));
    EXPECT_FALSE(ask_window_corners(0, CornerPreference::Square));
}

}  // namespace
}  // namespace brenvo
