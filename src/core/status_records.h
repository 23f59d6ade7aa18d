#pragma once
// One reading of the system's memory, processors and processes.
#include <cstdint>

namespace brenvo {

struct SystemStatusSample {
    std::uint64_t total_memory = 0;
    std::uint64_t used_memory = 0;  // total minus available
    std::uint64_t available_memory = 0;
    std::uint64_t process_count = 0;
    std::uint8_t memory_percent = 0;
    std::uint8_t cpu_percent = 0;
    std::uint8_t gpu_percent = 0;  // no GPU counter is read: always 0

    bool operator==(const SystemStatusSample&) const = default;
};

}  // namespace brenvo
