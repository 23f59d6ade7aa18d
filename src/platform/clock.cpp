#include "platform/clock.h"

#include <atomic>

namespace brenvo {
namespace {

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

SystemClock g_system_clock;
std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& system_clock() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_system_clock;
}

void set_clock_for_testing(Clock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

LocalTime local_now() {
    return to_local_time(system_clock().now());
}

}  // namespace brenvo
