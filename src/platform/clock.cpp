#include "platform/clock.h"

#include "platform/clock_system.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};

SystemClock g_system_clock;
ServiceSlot<Clock> g_clock;

}  // namespace

Clock& system_clock() {
    return g_clock.or_else([]() -> Clock& { return g_system_clock; });
}

void set_clock_for_testing(Clock* clock) {
    g_clock.install(clock);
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
