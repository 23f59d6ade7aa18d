#pragma once
// Scripted stand-ins for the system figures, the memory services, the
// keyboard and the workers' monotonic clock. Each one can be installed as
// the process-wide service for the lifetime of a scope.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/system_info.h"

namespace brenvo::test {

// Virtual monotonic time: sleeping moves it forward at once and is recorded.
class FakeWorkerClock : public WorkerClock {
public:
    std::chrono::nanoseconds now() override;
    void sleep_for(std::chrono::nanoseconds d) override;
    void advance(std::chrono::nanoseconds d);
    std::vector<std::chrono::nanoseconds> sleeps() const;

private:
    mutable std::mutex mu_;
    std::chrono::nanoseconds now_{1'000'000'000};
    std::vector<std::chrono::nanoseconds> sleeps_;
};

class FakeSystemInfo : public SystemInfo {
public:
    MemoryTotals memory() override;
    // Readings are handed out in order; the last one repeats.
    CpuTimes cpu_times() override;
    std::vector<std::uint32_t> process_ids() override;
    std::uint32_t current_process_id() override { return self_pid; }

    void set_memory(std::uint64_t total, std::uint64_t available);
    void set_cpu_readings(std::vector<CpuTimes> readings);
    void set_processes(std::vector<std::uint32_t> pids);
    int cpu_reads() const { return cpu_reads_; }

    std::uint32_t self_pid = 4242;

private:
    mutable std::mutex mu_;
    MemoryTotals memory_;
    std::vector<CpuTimes> cpu_;
    std::size_t next_cpu_ = 0;
    std::atomic<int> cpu_reads_{0};
    std::vector<std::uint32_t> pids_;
};

class FakeMemoryService : public MemoryService {
public:
    bool trim_current_process() override;
    // Unscripted processes are trimmed.
    ProcessTrim trim_process(std::uint32_t pid) override;
    std::int32_t purge_standby_list() override;

    bool own_trim_ok = true;
    std::map<std::uint32_t, ProcessTrim> per_process;
    std::int32_t purge_status = 0;
    // When set, the whole release takes this long on that clock.
    FakeWorkerClock* clock = nullptr;
    std::chrono::nanoseconds purge_takes{0};

    std::vector<std::uint32_t> trimmed_pids() const;
    int purges() const { return purges_; }

private:
    mutable std::mutex mu_;
    std::vector<std::uint32_t> asked_;
    std::atomic<int> purges_{0};
};

class FakeKeyboard : public KeyboardState {
public:
    KeyboardSnapshot read() override;
    void set(KeyboardSnapshot s);

private:
    std::mutex mu_;
    KeyboardSnapshot snap_;
};

// Installs the fakes as the process-wide services and restores the real ones.
class ScopedFakeSystem {
public:
    ScopedFakeSystem();
    ~ScopedFakeSystem();
    ScopedFakeSystem(const ScopedFakeSystem&) = delete;
    ScopedFakeSystem& operator=(const ScopedFakeSystem&) = delete;

    FakeWorkerClock clock;
    FakeSystemInfo info;
    FakeMemoryService memory;
    FakeKeyboard keyboard;
};

}  // namespace brenvo::test
