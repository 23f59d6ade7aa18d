// The process-wide system figures (the system's, or a test's while one is
// installed), the figures derived from readings, and the workers' clock: the
// same on every system.
#include "platform/system_info.h"

#include <atomic>
#include <thread>

#include "platform/native_services.h"

namespace brenvo {
namespace {

class SteadyWorkerClock : public WorkerClock {
public:
    std::chrono::nanoseconds now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void sleep_for(std::chrono::nanoseconds d) override {
        if (d.count() > 0) std::this_thread::sleep_for(d);
    }
};

std::atomic<WorkerClock*> g_clock_override{nullptr};
std::atomic<SystemInfo*> g_info_override{nullptr};

}  // namespace

SystemInfo& system_info() {
    SystemInfo* o = g_info_override.load(std::memory_order_acquire);
    return o ? *o : native::system_info();
}

void set_system_info_for_testing(SystemInfo* info) {
    g_info_override.store(info, std::memory_order_release);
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
    WorkerClock* o = g_clock_override.load(std::memory_order_acquire);
    // Never destroyed: detached workers may still sleep on it while the
    // process exits.
    static WorkerClock* real = new SteadyWorkerClock;
    return o ? *o : *real;
}

void set_worker_clock_for_testing(WorkerClock* clock) {
    g_clock_override.store(clock, std::memory_order_release);
}

}  // namespace brenvo
