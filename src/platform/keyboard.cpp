// The process-wide keyboard state: the system's, or a test's while one is installed.
#include "platform/keyboard.h"

#include "platform/native_services.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<KeyboardState> g_keyboard_override;

}  // namespace

KeyboardState& keyboard_state() {
    return g_keyboard_override.or_else(native::keyboard_state);
}

void set_keyboard_state_for_testing(KeyboardState* state) {
    g_keyboard_override.install(state);
}

}  // namespace brenvo
