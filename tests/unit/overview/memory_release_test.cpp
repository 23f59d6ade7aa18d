#include "backend/overview/memory_release.h"

#include <gtest/gtest.h>

#include "fakes/backend_fixture.h"
#include "fakes/fake_system.h"
#include "support.h"
#include "window/ports/overview.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using test::FakeMemoryService;
using test::FakeSystemInfo;
using test::FakeWorkerClock;

TEST(MemoryReleaseTest, StatusCodesAreLowerCaseHexWithoutLeadingZeros) {
    struct Case {
        std::int32_t status;
        const char* text;
    } cases[] = {
        {ntstatus::kPrivilegeNotHeld, "0xc0000061"},
        {ntstatus::kAccessDenied, "0xc0000022"},
        {static_cast<std::int32_t>(0x8000000Au), "0x8000000a"},
        {-1, "0xffffffff"},
        {0x1F, "0x1f"},
        {0, "0x0"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_status_hex(c.status), c.text) << c.status;
}

TEST(MemoryReleaseTest, SummaryCountsEveryProcessButSelfAndIdZero) {
    FakeSystemInfo info;
    info.self_pid = 77;
    info.set_processes({0, 1, 2, 77, 300, 301});
    FakeMemoryService memory;
    memory.per_process[1] = ProcessTrim::NotOpened;
    memory.per_process[300] = ProcessTrim::NotTrimmed;

    EXPECT_EQ(release_memory(memory, info),
              "已整理当前进程工作集；已整理 2 个进程工作集，跳过 2 个进程；已请求清理待机内存列表");
    std::vector<std::uint32_t> asked = memory.trimmed_pids();
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{1, 2, 300, 301}));
    EXPECT_EQ(memory.purges(), 1);
}

TEST(MemoryReleaseTest, NothingOpenableAndEveryStepFailingIsStillOneSummary) {
    FakeSystemInfo info;
    info.self_pid = 10;
    info.set_processes({0, 10, 11, 12, 13});
    FakeMemoryService memory;
    memory.own_trim_ok = false;
    for (std::uint32_t pid : {11u, 12u, 13u}) memory.per_process[pid] = ProcessTrim::NotOpened;
    memory.purge_status = ntstatus::kPrivilegeNotHeld;

    EXPECT_EQ(release_memory(memory, info),
              "当前进程整理失败：EmptyWorkingSet 调用失败；已整理 0 个进程工作集，跳过 3 个进程；"
              "待机内存清理失败：NtSetSystemInformation 返回状态码 0xc0000061");
}

TEST(MemoryReleaseTest, PositiveStatusIsNotAFailure) {
    FakeSystemInfo info;
    FakeMemoryService memory;
    memory.purge_status = 0x103;  // informational, still a success
    std::string summary = release_memory(memory, info);
    EXPECT_NE(summary.find("已整理 0 个进程工作集，跳过 0 个进程；已请求清理待机内存列表"),
              std::string::npos);
}

TEST(MemoryReleaseTest, ManualReleaseLastsAtLeastTheMinimum) {
    struct Case {
        std::chrono::nanoseconds work;
        std::vector<std::chrono::nanoseconds> sleeps;
    } cases[] = {
        {100ms, {750ms}},
        {850ms, {}},
        {849'999'999ns, {1ns}},
        {2s, {}},
    };
    for (const Case& c : cases) {
        FakeWorkerClock clock;
        FakeSystemInfo info;
        FakeMemoryService memory;
        memory.clock = &clock;
        memory.purge_takes = c.work;
        std::chrono::nanoseconds start = clock.now();
        std::string summary = release_memory_at_least_minimum(memory, info, clock);
        EXPECT_EQ(summary, release_memory(memory, info));
        EXPECT_EQ(clock.sleeps(), c.sleeps) << c.work.count();
        EXPECT_GE(clock.now() - start - c.work, std::chrono::nanoseconds(0));
    }
}

// ---- Starting and reporting a release

class MemoryReleaseRunTest : public ::testing::Test {
protected:
    MemoryReleaseRunTest() {
        sys.info.self_pid = 5;
        sys.info.set_processes({0, 5, 6, 7});
        sys.memory.per_process[7] = ProcessTrim::NotOpened;
        h.install_handlers();
    }

    static constexpr const char* kSummary =
        "已整理当前进程工作集；已整理 1 个进程工作集，跳过 1 个进程；已请求清理待机内存列表";

    test::ScopedFakeSystem sys;
    test::BackendHarness h;
};

TEST_F(MemoryReleaseRunTest, ManualReleaseMarksBusyAndReportsItsSummary) {
    h.overview().fire_free_memory();
    {
        auto s = h.state();
        EXPECT_TRUE(s->manual_release_running);
        EXPECT_EQ(s->running_tasks, 1u);
        EXPECT_EQ(s->status_text, "正在释放内存...");
    }
    EXPECT_TRUE(h.overview().get_memory_release_running());
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在释放内存...");

    // A second press, or a double Alt, while it runs changes nothing.
    h.overview().fire_free_memory();
    start_memory_release(h.backend);
    EXPECT_EQ(h.pending_workers(), 1u);
    EXPECT_EQ(h.state()->running_tasks, 1u);

    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->manual_release_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, kSummary);
    ASSERT_FALSE(s->log.empty());
    EXPECT_EQ(s->log.front().level, "INFO");
    EXPECT_EQ(s->log.front().message, kSummary);
    EXPECT_FALSE(h.overview().get_memory_release_running());
    EXPECT_FALSE(h.shell().get_busy());
    // The fake work took no time: the worker waited the whole minimum.
    EXPECT_EQ(sys.clock.sleeps(), (std::vector<std::chrono::nanoseconds>{850ms}));
}

TEST_F(MemoryReleaseRunTest, AutomaticResultLogsWithItsPrefixAndLeavesTheCounter) {
    {
        auto s = h.state();
        s->auto_release_running = true;
        s->running_tasks = 3;
    }
    start_auto_release_worker(h.backend);
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->auto_release_running);
    EXPECT_EQ(s->running_tasks, 3u);
    EXPECT_EQ(s->status_text, kSummary);
    EXPECT_EQ(s->log.front().message, std::string("自动释放内存：") + kSummary);
    EXPECT_TRUE(sys.clock.sleeps().empty());  // no minimum duration
}

TEST_F(MemoryReleaseRunTest, ReleaseThatCannotStartReportsFailure) {
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.overview().fire_free_memory();
    {
        auto s = h.state();
        EXPECT_FALSE(s->manual_release_running);
        EXPECT_EQ(s->running_tasks, 0u);
        EXPECT_EQ(s->status_text, "释放内存失败");
        EXPECT_EQ(s->log.front().level, "ERROR");
        EXPECT_EQ(s->log.front().message, "释放内存失败：资源暂时不可用 (os error 8)");
        s->auto_release_running = true;
    }
    start_auto_release_worker(h.backend);
    auto s = h.state();
    EXPECT_FALSE(s->auto_release_running);
    EXPECT_EQ(s->status_text, "自动释放内存失败");
    EXPECT_EQ(s->log.front().message, "自动释放内存失败：资源暂时不可用 (os error 8)");
}

TEST_F(MemoryReleaseRunTest, ResultForAClosedWindowIsDropped) {
    h.overview().fire_free_memory();
    h.close_window();
    h.settle();
    auto s = h.state();
    EXPECT_TRUE(s->manual_release_running);
    EXPECT_EQ(s->running_tasks, 1u);
    EXPECT_EQ(s->status_text, "正在释放内存...");
}

}  // namespace
}  // namespace brenvo
