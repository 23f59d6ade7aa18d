// Keyboard state of the whole system from the asynchronous key table.
#include <windows.h>

#include <atomic>

#include "platform/keyboard.h"

namespace brenvo {
namespace {

bool down(int vk) {
    return (::GetAsyncKeyState(vk) & 0x8000) != 0;
}

bool is_mouse_button(int vk) {
    return vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == VK_XBUTTON1 || vk == VK_XBUTTON2;
}

bool is_alt_or_ctrl(int vk) {
    return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU || vk == VK_CONTROL || vk == VK_LCONTROL ||
           vk == VK_RCONTROL;
}

class WindowsKeyboardState : public KeyboardState {
public:
    KeyboardSnapshot read() override {
        KeyboardSnapshot snap;
        snap.alt = down(VK_MENU);
        snap.ctrl = down(VK_CONTROL);
        // Mouse buttons share the table but are not keys.
        for (int vk = 1; vk < 255 && !snap.other; ++vk) {
            if (is_mouse_button(vk) || is_alt_or_ctrl(vk)) continue;
            snap.other = down(vk);
        }
        return snap;
    }
};

// Never destroyed: the poller thread is detached and may still read while
// the process exits.
KeyboardState& real_keyboard_state() {
    static KeyboardState* real = new WindowsKeyboardState;
    return *real;
}

std::atomic<KeyboardState*> g_override{nullptr};

}  // namespace

KeyboardState& keyboard_state() {
    KeyboardState* o = g_override.load(std::memory_order_acquire);
    return o ? *o : real_keyboard_state();
}

void set_keyboard_state_for_testing(KeyboardState* state) {
    g_override.store(state, std::memory_order_release);
}

}  // namespace brenvo
