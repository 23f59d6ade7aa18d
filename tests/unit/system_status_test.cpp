#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fakes/fake_system.h"
#include "support.h"
#include "system/status_sampler.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::FakeSystemInfo;
using test::FakeWorkerClock;

TEST(StatusSamplerTest, PercentRoundsHalvesUpAndClamps) {
    struct Case {
        double value;
        int percent;
    } cases[] = {
        {82.5, 83},
        {82.49, 82},
        {0.5, 1},
        {0.49, 0},
        {0.0, 0},
        {-3.0, 0},
        {99.5, 100},
        {100.0, 100},
        {250.0, 100},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 100},
    };
    for (const Case& c : cases) EXPECT_EQ(round_percent(c.value), c.percent) << c.value;
}

TEST(StatusSamplerTest, MemoryLoadFromUsedAndTotal) {
    EXPECT_EQ(memory_load_percent(825, 1000), 83);
    EXPECT_EQ(memory_load_percent(0, 0), 0);
    EXPECT_EQ(memory_load_percent(5, 0), 0);
    EXPECT_EQ(memory_load_percent(1000, 1000), 100);
    // Large totals keep their precision in double.
    EXPECT_EQ(memory_load_percent(17'179'869'184ull / 2, 17'179'869'184ull), 50);
}

TEST(StatusSamplerTest, SampleFromTheFacility) {
    FakeSystemInfo info;
    FakeWorkerClock clock;
    info.set_memory(16'000, 2'800);
    info.set_processes({1, 2, 3, 4, 5});
    // listing: first→second; waiting: second→third
    info.set_cpu_readings({{100, 100}, {100, 100}, {130, 170}});

    SystemStatusSample s = take_status_sample(true, info, clock);
    EXPECT_EQ(s.total_memory, 16'000u);
    EXPECT_EQ(s.available_memory, 2'800u);
    EXPECT_EQ(s.used_memory, 13'200u);
    EXPECT_EQ(s.memory_percent, 83);  // 82.5
    EXPECT_EQ(s.cpu_percent, 30);
    EXPECT_EQ(s.gpu_percent, 0);
    EXPECT_EQ(s.process_count, 5u);
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::nanoseconds>{200ms}));
}

TEST(StatusSamplerTest, StartupSampleDoesNotWait) {
    FakeSystemInfo info;
    FakeWorkerClock clock;
    info.set_cpu_readings({{10, 10}, {13, 11}, {1000, 0}});
    SystemStatusSample s = take_status_sample(false, info, clock);
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_EQ(info.cpu_reads(), 2);
    EXPECT_EQ(s.cpu_percent, 75);
    // Nothing readable: every figure 0, no division.
    FakeSystemInfo empty;
    EXPECT_EQ(take_status_sample(false, empty, clock), SystemStatusSample{});
}

TEST(StatusSamplerTest, CpuUsageBetweenReadings) {
    EXPECT_DOUBLE_EQ(cpu_usage_between({10, 10}, {60, 60}), 50.0);
    EXPECT_DOUBLE_EQ(cpu_usage_between({10, 10}, {10, 10}), 0.0);
    // A failed reading (all 0) after a good one gives no interval.
    EXPECT_DOUBLE_EQ(cpu_usage_between({10, 10}, {0, 0}), 0.0);
}

TEST(ProcfsTest, MeminfoAndStatParse) {
    MemoryTotals m = procfs::parse_meminfo(
        "MemTotal:       16384000 kB\nMemFree:         1000000 kB\nMemAvailable:    4096000 kB\n");
    EXPECT_EQ(m.total_bytes, 16384000ull * 1024);
    EXPECT_EQ(m.available_bytes, 4096000ull * 1024);
    // Without MemAvailable the free memory stands in.
    m = procfs::parse_meminfo("MemTotal: 2000 kB\nMemFree: 500 kB\n");
    EXPECT_EQ(m.available_bytes, 500u * 1024);
    EXPECT_EQ(procfs::parse_meminfo("garbage\n").total_bytes, 0u);

    CpuTimes t = procfs::parse_stat("cpu  10 2 3 400 5 6 7 8 9 1\ncpu0 1 1 1 1 1 1 1 1 1 1\n");
    EXPECT_EQ(t.busy, 10u + 2 + 3 + 6 + 7 + 8);
    EXPECT_EQ(t.idle, 405u);
    EXPECT_EQ(procfs::parse_stat("cpu0 1 2 3 4\n").busy, 0u);
}

TEST(ProcfsTest, ProcessListIsTheNumericEntries) {
    test::TempDir root;
    for (const char* name : {"1", "42", "4194304"}) std::filesystem::create_directory(root / name);
    for (const char* name : {"self", "1a", "sys"}) std::filesystem::create_directory(root / name);
    test::write_file(root / "meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    test::write_file(root / "stat", "cpu  1 0 0 3 0 0 0 0 0 0\n");
    auto info = procfs::make_system_info(root.path());
    std::vector<std::uint32_t> ids = info->process_ids();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 42, 4194304}));
    EXPECT_EQ(info->memory().available_bytes, 250u * 1024);
    EXPECT_EQ(info->cpu_times().idle, 3u);
}

TEST(ProcfsTest, RealSystemHasFigures) {
    SystemInfo& info = system_info();
    MemoryTotals m = info.memory();
    EXPECT_GT(m.total_bytes, 0u);
    EXPECT_LE(m.available_bytes, m.total_bytes);
    std::vector<std::uint32_t> ids = info.process_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), info.current_process_id()), ids.end());
}

}  // namespace
}  // namespace brenvo
