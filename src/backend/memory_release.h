#pragma once
// Memory release: trims this process and every other process it may open,
// purges the standby memory, and sums up what it did in one line.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "platform/system_info.h"

namespace brenvo {

// A manual release never reports sooner than this after it started.
constexpr std::chrono::milliseconds kManualReleaseMinimum{850};

// "0x" and the status's 32 bits in lower-case hexadecimal without leading zeros.
std::string format_status_hex(std::int32_t status);

// The summary: three lines joined by "；". Problems become parts of the text.
std::string release_memory(MemoryService& memory, SystemInfo& info);
inline std::string release_memory() {
    return release_memory(memory_service(), system_info());
}

// release_memory, then waits out the rest of kManualReleaseMinimum.
std::string release_memory_at_least_minimum(MemoryService& memory, SystemInfo& info, WorkerClock& clock);

}  // namespace brenvo
