#include "fakes/fake_system.h"

namespace brenvo::test {

std::chrono::nanoseconds FakeWorkerClock::now() {
    std::lock_guard<std::mutex> lock(mu_);
    return now_;
}

void FakeWorkerClock::sleep_for(std::chrono::nanoseconds d) {
    std::lock_guard<std::mutex> lock(mu_);
    sleeps_.push_back(d);
    if (d.count() > 0) now_ += d;
}

void FakeWorkerClock::advance(std::chrono::nanoseconds d) {
    std::lock_guard<std::mutex> lock(mu_);
    now_ += d;
}

std::vector<std::chrono::nanoseconds> FakeWorkerClock::sleeps() const {
    std::lock_guard<std::mutex> lock(mu_);
    return sleeps_;
}

MemoryTotals FakeSystemInfo::memory() {
    std::lock_guard<std::mutex> lock(mu_);
    return memory_;
}

CpuTimes FakeSystemInfo::cpu_times() {
    std::lock_guard<std::mutex> lock(mu_);
    ++cpu_reads_;
    if (cpu_.empty()) return {};
    CpuTimes t = cpu_[next_cpu_ < cpu_.size() ? next_cpu_ : cpu_.size() - 1];
    if (next_cpu_ < cpu_.size()) ++next_cpu_;
    return t;
}

std::vector<std::uint32_t> FakeSystemInfo::process_ids() {
    std::lock_guard<std::mutex> lock(mu_);
    return pids_;
}

void FakeSystemInfo::set_memory(std::uint64_t total, std::uint64_t available) {
    std::lock_guard<std::mutex> lock(mu_);
    memory_ = {total, available};
}

void FakeSystemInfo::set_cpu_readings(std::vector<CpuTimes> readings) {
    std::lock_guard<std::mutex> lock(mu_);
    cpu_ = std::move(readings);
    next_cpu_ = 0;
}

void FakeSystemInfo::set_processes(std::vector<std::uint32_t> pids) {
    std::lock_guard<std::mutex> lock(mu_);
    pids_ = std::move(pids);
}

bool FakeMemoryService::trim_current_process() {
    return own_trim_ok;
}

ProcessTrim FakeMemoryService::trim_process(std::uint32_t pid) {
    std::lock_guard<std::mutex> lock(mu_);
    asked_.push_back(pid);
    auto it = per_process.find(pid);
    return it == per_process.end() ? ProcessTrim::Trimmed : it->second;
}

std::int32_t FakeMemoryService::purge_standby_list() {
    ++purges_;
    if (clock) clock->advance(purge_takes);
    return purge_status;
}

std::vector<std::uint32_t> FakeMemoryService::trimmed_pids() const {
    std::lock_guard<std::mutex> lock(mu_);
    return asked_;
}

KeyboardSnapshot FakeKeyboard::read() {
    std::lock_guard<std::mutex> lock(mu_);
    return snap_;
}

void FakeKeyboard::set(KeyboardSnapshot s) {
    std::lock_guard<std::mutex> lock(mu_);
    snap_ = s;
}

ScopedFakeSystem::ScopedFakeSystem() {
    memory.clock = &clock;
    set_worker_clock_for_testing(&clock);
    set_system_info_for_testing(&info);
    set_memory_service_for_testing(&memory);
    set_keyboard_state_for_testing(&keyboard);
}

ScopedFakeSystem::~ScopedFakeSystem() {
    set_keyboard_state_for_testing(nullptr);
    set_memory_service_for_testing(nullptr);
    set_system_info_for_testing(nullptr);
    set_worker_clock_for_testing(nullptr);
}

}  // namespace brenvo::test
