#pragma once
// One reading of the system's status: memory, CPU load and process count.
#include <chrono>
#include <cstdint>

#include "core/app_types.h"
#include "core/status_records.h"
#include "platform/system_info.h"

namespace brenvo {

// How long a CPU reading waits between its two refreshes.
constexpr std::chrono::milliseconds kCpuSampleWait{200};

// round(value) with halves away from zero, clamped to 0..100; NaN reads 0.
std::uint8_t round_percent(double value);
// used ÷ total in percent, rounded; 0 when the total is 0.
std::uint8_t memory_load_percent(std::uint64_t used, std::uint64_t total);

struct CpuReading {
    std::uint8_t cpu_percent = 0;
    std::uint8_t gpu_percent = 0;  // no GPU counter is read
    std::uint64_t process_count = 0;
};

// Lists the processes and reads the CPU load; with `wait` the load is taken
// over kCpuSampleWait, without it over the moment the listing took.
CpuReading sample_cpu_usage(bool wait, SystemInfo& info, WorkerClock& clock);

// A whole sample, built from fresh readings.
SystemStatusSample take_status_sample(bool wait_for_cpu, SystemInfo& info, WorkerClock& clock);
inline SystemStatusSample take_status_sample(bool wait_for_cpu) {
    return take_status_sample(wait_for_cpu, system_info(), worker_clock());
}

}  // namespace brenvo
