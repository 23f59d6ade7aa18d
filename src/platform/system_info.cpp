// The process-wide system figures (the system's, or a test's while one is
// installed), the figures derived from readings, and the workers' clock: the
// same on every system.
#include "platform/system_info.h"

#include <thread>

#include "platform/native_services.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

class SteadyWorkerClock : public WorkerClock {
public:
    std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleep_for(std::chrono::nanoseconds d) override {
        if (d.count() > 0) std::this_thread::sleep_for(d);
    }
};

ServiceSlot<WorkerClock> g_clock_override;
ServiceSlot<SystemInfo> g_info_override;

}  // namespace

SystemInfo& system_info() {
    return g_info_override.or_else(native::system_info);
}

void set_system_info_for_testing(SystemInfo* info) {
    g_info_override.install(info);
}

double cpu_usage_between(const CpuTimes& before, const CpuTimes& after) {
    // Counters only grow; a reading that went backwards (or failed and read
    // 0) gives no usable interval.
    if (after.busy < before.busy || after.idle < before.idle) return 0.0;
    std::uint64_t busy = after.busy - before.busy;
    std::uint64_t total = busy + (after.idle - before.idle);
    if (total == 0) return 0.0;
    return static_cast<double>(busy) * 100.0 / static_cast<double>(total);
}

WorkerClock& worker_clock() {
    return g_clock_override.or_else([]() -> WorkerClock& {
        // Never destroyed: detached workers may still sleep on it while the
        // process exits.
        static WorkerClock* real = new SteadyWorkerClock;
        return *real;
    });
}

void set_worker_clock_for_testing(WorkerClock* clock) {
    g_clock_override.install(clock);
}

}  // namespace brenvo
