// Keyboard state of the whole system from the asynchronous key table.
#include <windows.h>

#include "platform/keyboard.h"
#include "platform/native_services.h"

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

}  // namespace

// Never destroyed: the poller thread is detached and may still read while
// the process exits.
KeyboardState& native::keyboard_state() {
    static KeyboardState* real = new WindowsKeyboardState;
    return *real;
}

}  // namespace brenvo
