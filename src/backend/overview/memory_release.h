#pragma once
// Memory release: trims this process and every other process it may open,
// purges the standby memory, and sums up what it did in one line.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/bridge.h"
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

// What a release reports to the UI thread: its summary, or a failure text.
struct ReleaseResult {
    bool ok = false;
    std::string text;
};

// UI thread. Starts a manual release unless one runs; the overview's button
// and the double tap of Alt both come here.
void start_memory_release(const Backend& b);
// UI thread, the automatic rule having marked `auto_release_running`.
void start_auto_release_worker(const Backend& b);
// Worker bodies.
void memory_release_worker(const Backend& b);
void auto_release_worker(const Backend& b);
// UI thread.
void apply_memory_release_result(const Backend& b, const ReleaseResult& result);
void apply_auto_release_result(const Backend& b, const ReleaseResult& result);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_free_memory(const Backend& b);

}  // namespace brenvo
