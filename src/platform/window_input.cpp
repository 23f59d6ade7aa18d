// The process-wide window and input service: the system's, or a test's while one is installed.
#include "platform/window_input.h"

#include <atomic>

#include "platform/native_services.h"

namespace brenvo {
namespace {

std::atomic<WindowInput*> g_input_override{nullptr};

}  // namespace

WindowInput& window_input() {
    WindowInput* o = g_input_override.load(std::memory_order_acquire);
    return o ? *o : native::window_input();
}

void set_window_input_for_testing(WindowInput* service) {
    g_input_override.store(service, std::memory_order_release);
}

}  // namespace brenvo
