// The process-wide window and input service: the system's, or a test's while one is installed.
#include "platform/window_input.h"

#include "platform/native_services.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<WindowInput> g_input_override;

}  // namespace

WindowInput& window_input() {
    return g_input_override.or_else(native::window_input);
}

void set_window_input_for_testing(WindowInput* service) {
    g_input_override.install(service);
}

}  // namespace brenvo
