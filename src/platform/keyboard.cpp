// The process-wide keyboard state: the system's, or a test's while one is installed.
#include "platform/keyboard.h"

#include <atomic>

#include "platform/native_services.h"

namespace brenvo {
namespace {

std::atomic<KeyboardState*> g_keyboard_override{nullptr};

}  // namespace

KeyboardState& keyboard_state() {
    KeyboardState* o = g_keyboard_override.load(std::memory_order_acquire);
    return o ? *o : native::keyboard_state();
}

void set_keyboard_state_for_testing(KeyboardState* state) {
    g_keyboard_override.store(state, std::memory_order_release);
}

}  // namespace brenvo
