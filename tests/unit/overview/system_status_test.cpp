#include "backend/overview/system_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "backend/overview/memory_release.h"
#include "core/settings_records.h"
#include "core/status_records.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"
#include "support.h"
#include "system/status_sampler.h"
#include "window/ports/overview.h"
#include "window/ports/shell.h"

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

TEST(ProcfsTest, RealSystemHasFigures) {
    SystemInfo& info = system_info();
    MemoryTotals m = info.memory();
    EXPECT_GT(m.total_bytes, 0u);
    EXPECT_LE(m.available_bytes, m.total_bytes);
    std::vector<std::uint32_t> ids = info.process_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), info.current_process_id()), ids.end());
}

// ---- Requests, results and the automatic-release rule

class StatusRefreshTest : public ::testing::Test {
protected:
    StatusRefreshTest() {
        sys.info.set_memory(1000, 175);  // 82.5 % -> 83
        sys.info.set_processes({1, 2, 3});
        h.install_handlers();
    }

    // Applies a sample of `percent` as the status timer's result would.
    void apply_periodic(std::uint8_t percent) {
        SystemStatusSample sample;
        sample.total_memory = 100;
        sample.used_memory = percent;
        sample.available_memory = 100u - percent;
        sample.memory_percent = percent;
        apply_system_status(h.backend, StatusResult{sample, {}}, StatusRefreshMode::Periodic);
    }

    void enable_auto_release(std::uint8_t threshold) {
        auto s = h.state();
        s->settings->auto_release_enabled = true;
        s->settings->auto_release_threshold = threshold;
    }

    std::string newest_log() { return h.state()->log.empty() ? "" : h.state()->log.front().message; }

    test::ScopedFakeSystem sys;
    test::BackendHarness h;
};

TEST_F(StatusRefreshTest, PeriodicSampleLeavesBusyStateAndTextsAlone) {
    {
        auto s = h.state();
        s->status_text = "正在扫描";
        s->running_tasks = 2;
    }
    h.shell().set_busy(true);
    h.overview().fire_refresh_status_tick();
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_sample->memory_percent, 83);
    EXPECT_EQ(s->status_sample->used_memory, 825u);
    EXPECT_EQ(s->status_sample->process_count, 3u);
    EXPECT_EQ(s->status_text, "正在扫描");
    EXPECT_EQ(s->running_tasks, 2u);
    EXPECT_EQ(h.changes_of("busy_text"), 0u);
    EXPECT_TRUE(h.shell().get_busy());
    // The timer's sample waits for its CPU reading.
    EXPECT_EQ(sys.clock.sleeps().size(), 1u);
}

TEST_F(StatusRefreshTest, ManualRefreshCountsInAndOut) {
    h.overview().fire_refresh_system_status();
    h.overview().fire_refresh_system_status();
    {
        auto s = h.state();
        EXPECT_EQ(s->running_tasks, 2u);
        EXPECT_EQ(s->status_text, "正在刷新系统状态...");
    }
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在刷新系统状态...");
    ASSERT_EQ(h.pending_workers(), 2u);  // no guard: every request samples

    h.run_next_worker();
    h.loop.run_until_idle();
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_EQ(h.state()->status_text, "系统状态已更新");
    h.settle();
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
}

TEST_F(StatusRefreshTest, ManualFailureCountsOutAndLogs) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.overview().fire_refresh_system_status();
    auto s = h.state();
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "系统状态刷新失败");
    ASSERT_FALSE(s->log.empty());
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "系统状态刷新失败：资源暂时不可用 (os error 8)");
    EXPECT_EQ(s->status_sample, SystemStatusSample{});  // the previous sample stays
}

TEST_F(StatusRefreshTest, FailuresOfOtherModesOnlyLogAndCounterStaysAtZero) {
    {
        auto s = h.state();
        s->status_sample->process_count = 9;
    }
    apply_system_status(h.backend, StatusResult{std::nullopt, "采样失败"}, StatusRefreshMode::Periodic);
    EXPECT_EQ(newest_log(), "系统状态刷新失败：采样失败");
    EXPECT_EQ(h.state()->status_text, "就绪");
    EXPECT_EQ(h.state()->status_sample->process_count, 9u);
    // A manual result with nothing counted never takes the counter below 0.
    apply_system_status(h.backend, StatusResult{SystemStatusSample{}, {}}, StatusRefreshMode::Manual);
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(StatusRefreshTest, AutomaticRuleTimingAndBlocking) {
    enable_auto_release(0);
    apply_periodic(0);  // threshold 0 fires at the first sample
    {
        auto s = h.state();
        EXPECT_TRUE(s->auto_release_running);
        ASSERT_TRUE(s->last_auto_release);
        EXPECT_EQ(s->log.front().message, "内存占用 0%，达到自动释放阈值 0%");
        EXPECT_EQ(s->running_tasks, 0u);
    }
    EXPECT_EQ(h.pending_workers(), 1u);
    // While it runs no second one starts, however high the load.
    apply_periodic(100);
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    EXPECT_FALSE(h.state()->auto_release_running);
    EXPECT_EQ(newest_log().rfind("自动释放内存：已整理当前进程工作集；", 0), 0u);

    h.loop.advance(299'999);
    apply_periodic(100);
    EXPECT_FALSE(h.state()->auto_release_running);
    EXPECT_EQ(h.pending_workers(), 0u);
    h.loop.advance(1);
    // A manual release in progress does not hold the automatic one back.
    h.state()->manual_release_running = true;
    apply_periodic(100);
    EXPECT_TRUE(h.state()->auto_release_running);
    EXPECT_EQ(h.pending_workers(), 1u);
}

TEST_F(StatusRefreshTest, RuleNeedsSwitchAndThreshold) {
    struct Case {
        bool enabled;
        std::uint8_t threshold;
        std::uint8_t percent;
        bool fires;
    } cases[] = {
        {true, 82, 82, true},
        {true, 82, 81, false},
        {false, 0, 100, false},
        {true, 100, 100, true},
    };
    for (const Case& c : cases) {
        AppState s;
        s.settings->auto_release_enabled = c.enabled;
        s.settings->auto_release_threshold = c.threshold;
        EXPECT_EQ(auto_release_due(s, c.percent, std::chrono::steady_clock::time_point{}), c.fires)
            << int{c.threshold} << " " << int{c.percent};
    }
}

TEST_F(StatusRefreshTest, ResultForAClosedWindowIsDropped) {
    enable_auto_release(0);
    h.overview().fire_refresh_system_status();
    h.close_window();
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_sample, SystemStatusSample{});
    EXPECT_FALSE(s->auto_release_running);
    EXPECT_FALSE(s->last_auto_release);
    EXPECT_EQ(s->running_tasks, 1u);
}

TEST_F(StatusRefreshTest, StartupSampleSkipsTheWait) {
    start_status_refresh(h.backend, StatusRefreshMode::Startup);
    h.settle();
    EXPECT_TRUE(sys.clock.sleeps().empty());
    EXPECT_EQ(h.state()->status_sample->memory_percent, 83);
    EXPECT_EQ(h.state()->status_text, "就绪");
}

}  // namespace
}  // namespace brenvo
