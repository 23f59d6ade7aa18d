#pragma once
// The keyboard state of the whole system, as the global-shortcut poller reads
// it. Where no display is available no key is ever down.
#include <cstdint>

namespace brenvo {

struct KeyboardSnapshot {
    bool alt = false;    // left or right Alt
    bool ctrl = false;   // left or right Ctrl
    bool other = false;  // any other key
};

class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual KeyboardSnapshot read() = 0;
};

KeyboardState& keyboard_state();
void set_keyboard_state_for_testing(KeyboardState* state);  // nullptr restores the real one

}  // namespace brenvo
