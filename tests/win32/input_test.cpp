// Keyboard state and other programs' windows on Windows, checked against a
// window and key presses this test makes itself.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/keyboard.h"
#include "platform/window_input.h"

namespace brenvo {
namespace {

void key(WORD vk, bool press) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
    ASSERT_EQ(::SendInput(1, &in, sizeof in), 1u);
}

bool same(const KeyboardSnapshot& a, const KeyboardSnapshot& b) {
    return a.alt == b.alt && a.ctrl == b.ctrl && a.other == b.other;
}

TEST(WindowsKeyboard, EachKeyCountsWhereItBelongs) {
    KeyboardState& keyboard = keyboard_state();
    ASSERT_TRUE(same(keyboard.read(), {})) << "a key is down before the test";
    struct Case {
        WORD vk;
        KeyboardSnapshot expected;
    };
    const Case cases[] = {
        {VK_MENU, {true, false, false}},     {VK_LMENU, {true, false, false}},
        {VK_RCONTROL, {false, true, false}}, {VK_CONTROL, {false, true, false}},
        {'A', {false, false, true}},         {VK_F5, {false, false, true}},
        {VK_LSHIFT, {false, false, true}},
    };
    for (const Case& c : cases) {
        key(c.vk, true);
        const KeyboardSnapshot snap = keyboard.read();
        key(c.vk, false);
        EXPECT_TRUE(same(snap, c.expected))
            << "key " << c.vk << ": alt " << snap.alt << " ctrl " << snap.ctrl << " other " << snap.other;
        EXPECT_TRUE(same(keyboard.read(), {})) << "key " << c.vk << " still down";
    }
}

LRESULT CALLBACK window_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_LBUTTONDOWN) ::SetPropW(h, L"clicked", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
    return ::DefWindowProcW(h, msg, w, l);
}

class WindowsWindowInput : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = window_proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        ::RegisterClassW(&wc);
        window_ = ::CreateWindowExW(WS_EX_TOPMOST, kClass, L"\u6d4b\u8bd5", WS_POPUP | WS_VISIBLE, 100, 120,
                                    300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
        // A control inside: a point over it still names the top-level window.
        child_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, window_,
                                   nullptr, wc.hInstance, nullptr);
        pump();
    }
    void TearDown() override {
        if (window_) ::DestroyWindow(window_);
        ::UnregisterClassW(kClass, ::GetModuleHandleW(nullptr));
    }
    static void pump() {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
    }
    static constexpr const wchar_t* kClass = L"BrenvoInputTestWindow";
    HWND window_ = nullptr;
    HWND child_ = nullptr;
};

TEST_F(WindowsWindowInput, FindsTheWindowAndReadsIt) {
    WindowInput& input = window_input();
    const auto found = input.find_window("BrenvoInputTestWindow");
    ASSERT_TRUE(found);
    EXPECT_EQ(reinterpret_cast<HWND>(*found), window_);
    EXPECT_FALSE(input.find_window("BrenvoNoSuchWindowClass"));

    const auto rect = input.window_rect(*found);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left, 100);
    EXPECT_EQ(rect->top, 120);
    EXPECT_EQ(rect->right, 400);
    EXPECT_EQ(rect->bottom, 320);
    EXPECT_GE(input.window_dpi(*found), 96u);

    // A window that is gone reads as nothing.
    HWND gone = ::CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    ::DestroyWindow(gone);
    EXPECT_FALSE(input.window_rect(reinterpret_cast<ForeignWindow>(gone)));
    EXPECT_EQ(input.window_dpi(reinterpret_cast<ForeignWindow>(gone)), 0u);
}

TEST_F(WindowsWindowInput, PointsCursorAndClick) {
    WindowInput& input = window_input();
    const auto self = reinterpret_cast<ForeignWindow>(window_);
    EXPECT_TRUE(input.bring_to_front(self));
    EXPECT_EQ(::GetForegroundWindow(), window_);
    // Over the control inside, and over the window's own area.
    EXPECT_EQ(input.top_level_window_at({150, 150}), self);
    EXPECT_EQ(input.top_level_window_at({350, 280}), self);

    ASSERT_TRUE(input.set_cursor_position({350, 280}));
    POINT p{};
    ASSERT_TRUE(::GetCursorPos(&p));
    EXPECT_EQ(p.x, 350);
    EXPECT_EQ(p.y, 280);
    EXPECT_EQ(input.cursor_position(), (ScreenPoint{350, 280}));

    EXPECT_EQ(input.send_left_click(), 2u);
    pump();
    EXPECT_NE(::GetPropW(window_, L"clicked"), nullptr);
}

}  // namespace
}  // namespace brenvo
