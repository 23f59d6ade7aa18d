#pragma once
// Figures of the whole system: physical memory, CPU time counters and the
// process list. Every call reads the system afresh; nothing is cached, and a
// figure the system does not offer reads as 0 (or an empty list).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace brenvo {

struct MemoryTotals {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
};

// Cumulative processor time of all CPUs, in the system's ticks. Usage over an
// interval is derived from two readings.
struct CpuTimes {
    std::uint64_t busy = 0;
    std::uint64_t idle = 0;
};

// A running process and the file it was started from.
struct ProcessImage {
    std::uint32_t pid = 0;
    std::filesystem::path executable;
};

class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    virtual MemoryTotals memory() = 0;
    virtual CpuTimes cpu_times() = 0;
    // Ids of the processes running now. Listing them opens no per-process file.
    virtual std::vector<std::uint32_t> process_ids() = 0;
    virtual std::uint32_t current_process_id() = 0;
    // The processes running now with their executable files. Processes whose
    // file cannot be read (kernel threads, other users' processes when not
    // privileged, processes that just ended) are left out; a file removed
    // since the start keeps the path it had. Sources without the figure list
    // none.
    virtual std::vector<ProcessImage> process_images() { return {}; }
};

SystemInfo& system_info();
void set_system_info_for_testing(SystemInfo* info);  // nullptr restores the real one

// Global CPU load in percent between two readings; 0 when no time passed.
double cpu_usage_between(const CpuTimes& before, const CpuTimes& after);

// Monotonic time and sleeping as the workers see them, so that tests can run a
// worker's waits on virtual time.
class WorkerClock {
public:
    virtual ~WorkerClock() = default;
    virtual std::chrono::nanoseconds now() = 0;
    virtual void sleep_for(std::chrono::nanoseconds d) = 0;
};

WorkerClock& worker_clock();
void set_worker_clock_for_testing(WorkerClock* clock);  // nullptr restores the real one

// The /proc readers behind the Linux implementation, open for tests.
namespace procfs {
// "MemTotal" and "MemAvailable" of /proc/meminfo (kB) in bytes. Without
// "MemAvailable" (old kernels) the free memory stands in.
MemoryTotals parse_meminfo(std::string_view text);
// The aggregate "cpu" line of /proc/stat.
CpuTimes parse_stat(std::string_view text);
// An implementation over another proc root (a fixture folder in tests).
std::unique_ptr<SystemInfo> make_system_info(const std::filesystem::path& proc_root);
}  // namespace procfs

}  // namespace brenvo
