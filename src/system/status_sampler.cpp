#include "system/status_sampler.h"

#include <cmath>

namespace brenvo {

std::uint8_t round_percent(double value) {
    if (std::isnan(value) || value <= 0.0) return 0;
    if (value >= 100.0) return 100;
    return static_cast<std::uint8_t>(std::round(value));
}

std::uint8_t memory_load_percent(std::uint64_t used, std::uint64_t total) {
    if (total == 0) return 0;
    return round_percent(static_cast<double>(used) / static_cast<double>(total) * 100.0);
}

CpuReading sample_cpu_usage(bool wait, SystemInfo& info, WorkerClock& clock) {
    CpuReading r;
    CpuTimes first = info.cpu_times();
    r.process_count = info.process_ids().size();
    CpuTimes second = info.cpu_times();
    double usage = cpu_usage_between(first, second);
    if (wait) {
        clock.sleep_for(kCpuSampleWait);
        CpuTimes third = info.cpu_times();
        usage = cpu_usage_between(second, third);
    }
    r.cpu_percent = round_percent(usage);
    r.gpu_percent = 0;
    return r;
}

SystemStatusSample take_status_sample(bool wait_for_cpu, SystemInfo& info, WorkerClock& clock) {
    SystemStatusSample s;
    MemoryTotals m = info.memory();
    s.total_memory = m.total_bytes;
    s.available_memory = m.available_bytes <= m.total_bytes ? m.available_bytes : m.total_bytes;
    s.used_memory = s.total_memory - s.available_memory;
    s.memory_percent = memory_load_percent(s.used_memory, s.total_memory);
    CpuReading cpu = sample_cpu_usage(wait_for_cpu, info, clock);
    s.cpu_percent = cpu.cpu_percent;
    s.gpu_percent = cpu.gpu_percent;
    s.process_count = cpu.process_count;
    return s;
}

}  // namespace brenvo
