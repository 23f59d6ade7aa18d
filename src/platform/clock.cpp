#include "platform/clock.h"

#include <atomic>

#include "platform/clock_system.h"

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

LocalTime to_local_time(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const std::int64_t ms_total = duration_cast<milliseconds>(t.time_since_epoch()).count();
    std::int64_t secs = ms_total / 1000;
    int ms = static_cast<int>(ms_total % 1000);
    if (ms < 0) {
        ms += 1000;
        secs -= 1;
    }
    LocalTime lt = clock_system::local_time_of_second(secs);
    lt.millisecond = ms;
    return lt;
}

LocalTime local_now() {
    return to_local_time(system_clock().now());
}

}  // namespace brenvo
