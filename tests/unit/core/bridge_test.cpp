#include "core/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend/frame/navigation.h"
#include "backend/frame/progress.h"
#include "fakes/backend_fixture.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::BackendHarness;
using test::BackendTest;

// A scan feature built the way the cleanup tools build theirs, so the slot
// rules can be checked end to end on virtual time.
struct SampleScan {
    std::vector<std::uint64_t> worker_ids;
    int applied = 0;

    void on_scan(const Backend& b) {
        std::optional<RunTicket> ticket;
        {
            auto s = b.state.lock();
            ticket = begin_tool_scan(*s);
            if (!ticket) return;
            s->cleanup_tool = CleanupTool::Junk;
            s->status_text = "正在扫描垃圾...";
        }
        std::uint64_t id = ticket->request_id;
        worker_ids.push_back(id);
        start_worker(
            b,
            [this, b, id, token = ticket->cancel] {
                bool cancelled = token.cancelled();
                b.post_locked([this, id, cancelled](AppState& s, ui::MainWindow& w) {
                    apply(s, w, id, cancelled ? "扫描已取消" : "");
                });
            },
            [this, b, id](const std::string& error) {
                b.with_window([&](AppState& s, ui::MainWindow& w) { apply(s, w, id, error); });
            });
    }

    void apply(AppState& s, ui::MainWindow& w, std::uint64_t id, const std::string& error) {
        if (!accept_tool_scan_result(s, id)) return;
        ++applied;
        s.scan_running = false;
        if (error.empty()) {
            s.junk_scanned = true;
            s.status_text = "垃圾扫描完成";
        } else {
            s.status_text = "垃圾扫描失败";
            push_log_entry(s.log, log_entry_error("垃圾扫描失败：" + error));
        }
        finish_counted_run(s);
        refresh_all_pages(w, s);
    }
};

TEST_F(BackendTest, ScanPressedWhileBusyIsIgnored) {
    SampleScan scan;
    scan.on_scan(h.backend);
    std::uint64_t id = h.state()->scan_request_id;
    std::optional<CancelToken> token = h.state()->scan_cancel;
    scan.on_scan(h.backend);
    EXPECT_EQ(h.state()->scan_request_id, id);
    ASSERT_TRUE(h.state()->scan_cancel && token);
    EXPECT_TRUE(h.state()->scan_cancel->same_as(*token));
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_EQ(h.threads_started(), 1u);

    h.state()->scan_running = false;
    h.state()->clean_running = true;  // a clean holds the same slot
    scan.on_scan(h.backend);
    EXPECT_EQ(h.threads_started(), 1u);
}

TEST_F(BackendTest, ResultAppliedWhileCurrentAndBusyEndsWithIt) {
    SampleScan scan;
    scan.on_scan(h.backend);
    h.loop.run_until_idle();
    EXPECT_TRUE(h.shell().get_busy() || h.state()->running_tasks == 1);
    h.settle();
    EXPECT_EQ(scan.applied, 1);
    auto s = h.state();
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_FALSE(s->scan_running);
    EXPECT_FALSE(s->scan_cancel.has_value());
    EXPECT_EQ(h.shell().get_busy_text(), "垃圾扫描完成");
    EXPECT_FALSE(h.shell().get_busy());
}

TEST_F(BackendTest, StoppedScanLateResultIsDropped) {
    SampleScan scan;
    scan.on_scan(h.backend);
    std::optional<CancelToken> token = h.state()->scan_cancel;
    {
        auto s = h.state();
        ASSERT_TRUE(cancel_tool_scan(*s));
        s->status_text = "垃圾扫描已取消";
    }
    EXPECT_TRUE(token->cancelled());
    EXPECT_EQ(h.state()->running_tasks, 0u);
    h.settle();
    EXPECT_EQ(scan.applied, 0);
    EXPECT_EQ(h.state()->status_text, "垃圾扫描已取消");
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.state()->junk_scanned);
    // Nothing to stop any more.
    EXPECT_FALSE(cancel_tool_scan(*h.state()));
}

TEST_F(BackendTest, NewerRunSupersedesOlderResult) {
    SampleScan scan;
    scan.on_scan(h.backend);
    ASSERT_TRUE(cancel_tool_scan(*h.state()));
    scan.on_scan(h.backend);
    ASSERT_EQ(scan.worker_ids.size(), 2u);
    EXPECT_NE(scan.worker_ids[0], scan.worker_ids[1]);
    h.settle();
    EXPECT_EQ(scan.applied, 1);  // only the second run's result
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST(BackendThreads, FailedThreadStartAppliesFailureAtOnce) {
    BackendHarness h(AppState{}, BackendHarness::Threads::Failing);
    SampleScan scan;
    scan.on_scan(h.backend);
    EXPECT_EQ(h.threads_refused(), 1u);
    EXPECT_EQ(scan.applied, 1);
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->status_text, "垃圾扫描失败");
    ASSERT_FALSE(s->log.empty());
    EXPECT_EQ(s->log.front().message, "垃圾扫描失败：" + h.thread_error);
}

TEST_F(BackendTest, ThrowingWorkerDeliversFailureOnUiThread) {
    std::string seen;
    bool ran_on_worker_stack = false;
    start_worker(
        h.backend, [] { throw std::runtime_error("读取失败"); },
        [&](const std::string& e) {
            seen = e;
            ran_on_worker_stack = h.pending_workers() > 0;
        });
    h.run_workers();
    EXPECT_TRUE(seen.empty());  // posted, not run on the worker
    h.loop.run_until_idle();
    EXPECT_EQ(seen, "读取失败");
    EXPECT_FALSE(ran_on_worker_stack);
}

TEST_F(BackendTest, RealThreadPostsRunOnTheLoop) {
    h.set_thread_mode(BackendHarness::Threads::Real);
    std::atomic<bool> worker_ran{false};
    std::thread::id ui_thread = std::this_thread::get_id(), task_thread;
    start_worker(
        h.backend,
        [b = h.backend, &worker_ran, &task_thread] {
            worker_ran = true;
            b.post([&task_thread] { task_thread = std::this_thread::get_id(); });
        },
        nullptr);
    h.join_workers();
    EXPECT_TRUE(worker_ran);
    h.loop.run_until_idle();
    EXPECT_EQ(task_thread, ui_thread);
}

TEST_F(BackendTest, PostsAfterLoopEndedAreDropped) {
    int ran = 0;
    EXPECT_TRUE(h.backend.post([&] { ++ran; }));
    h.stop_loop();
    EXPECT_FALSE(h.backend.post([&] { ++ran; }));
    EXPECT_FALSE(h.backend.post_locked([&](AppState&, ui::MainWindow&) { ++ran; }));
    h.loop.run_until_idle();
    EXPECT_EQ(ran, 0);  // the one queued before the end is dropped with the loop
}

TEST_F(BackendTest, TaskWhoseWindowIsGoneDropsItsWork) {
    int ran = 0;
    h.backend.post_locked([&](AppState&, ui::MainWindow&) { ++ran; });
    h.close_window();
    h.loop.run_until_idle();
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(h.backend.with_window([&](AppState&, ui::MainWindow&) { ++ran; }));
    EXPECT_EQ(ran, 0);
}

TEST(RunningTasks, NeverBelowZero) {
    AppState s;
    finish_counted_run(s);
    EXPECT_EQ(s.running_tasks, 0u);
    s.running_tasks = 2;
    finish_counted_run(s);
    EXPECT_EQ(s.running_tasks, 1u);
    // A cancel of nothing running does not count down either.
    EXPECT_FALSE(cancel_tool_scan(s));
    EXPECT_EQ(s.running_tasks, 1u);
}

TEST_F(BackendTest, ResultAtZeroTasksKeepsWindowIdle) {
    SampleScan scan;
    scan.on_scan(h.backend);
    h.state()->running_tasks = 0;  // accounted elsewhere already
    h.settle();
    EXPECT_EQ(scan.applied, 1);
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_FALSE(h.shell().get_busy());
}

TEST(OverviewSlot, JunkScanSupersedesRunningAnalysis) {
    AppState s;
    auto analysis = begin_overview_analysis(s);
    ASSERT_TRUE(analysis);
    EXPECT_FALSE(begin_overview_analysis(s));  // busy
    EXPECT_EQ(s.running_tasks, 0u);            // not counted
    s.overview_progress = 0.5f;
    EXPECT_TRUE(supersede_overview_analysis(s));
    EXPECT_TRUE(analysis->cancel.cancelled());
    EXPECT_FALSE(s.overview_running);
    EXPECT_EQ(s.overview_progress, 0.0f);
    EXPECT_FALSE(accept_overview_result(s, analysis->request_id));
    auto next = begin_overview_analysis(s);
    ASSERT_TRUE(next);
    EXPECT_TRUE(accept_overview_result(s, next->request_id));
    EXPECT_FALSE(s.overview_cancel.has_value());
}

// ---- The heap's trim after long actions

// The trims of one backend: each release counted; the threads of their own
// they run on held until the test runs them; and whatever the test looks at
// as a thread is started and as a release happens.
struct HeapTrims {
    explicit HeapTrims(Backend& b) {
        b.heap_trim.release = [this] {
            ++released;
            if (at_release) at_release();
        };
        b.heap_trim.start = [this](std::function<void()> body, std::string&) {
            if (at_start) at_start();
            threads.push_back(std::move(body));
            return true;
        };
    }
    void run_threads() {
        auto bodies = std::move(threads);
        threads.clear();
        for (auto& body : bodies) body();
    }
    int released = 0;
    std::function<void()> at_start, at_release;
    std::vector<std::function<void()>> threads;
};

// Locked work that ends one long action and holds `held` until it is gone.
LockedWork finish_run_holding(std::shared_ptr<int> held) {
    return [held](AppState& s, ui::MainWindow&) { finish_counted_run(s); };
}

TEST_F(BackendTest, TheHeapIsTrimmedOnAThreadOfItsOwnOnceTheLastLongActionEnded) {
    HeapTrims trims(h.backend);
    begin_counted_run(h.backend, "正在扫描");
    begin_counted_run(h.backend, "正在清理");
    // One of the two ends: the other one still runs.
    h.backend.post_locked(finish_run_holding(nullptr));
    h.loop.run_until_idle();
    EXPECT_TRUE(trims.threads.empty());
    EXPECT_EQ(trims.released, 0);

    // The last one ends: once the task that ended it is done, and so what
    // it held is gone, a thread of its own trims.
    auto result = std::make_shared<int>(1);
    std::weak_ptr<int> result_held = result;
    h.backend.post_locked(finish_run_holding(std::move(result)));
    bool freed_at_start = false, freed_at_release = false;
    trims.at_start = [&] { freed_at_start = result_held.expired(); };
    trims.at_release = [&] { freed_at_release = result_held.expired(); };
    h.loop.run_until_idle();
    ASSERT_EQ(trims.threads.size(), 1u);
    EXPECT_EQ(trims.released, 0) << "trimmed on the UI thread";
    trims.run_threads();
    EXPECT_EQ(trims.released, 1);
    EXPECT_TRUE(freed_at_start) << "started while the task that ended the action still held its result";
    EXPECT_TRUE(freed_at_release);

    // Locked work with no long action running, and a short one begun and
    // ended within one task: nothing ended that was running before.
    h.backend.post_locked([](AppState&, ui::MainWindow&) {});
    h.backend.post_locked([](AppState& s, ui::MainWindow&) {
        start_counted_run(s);
        finish_counted_run(s);
    });
    h.loop.run_until_idle();
    EXPECT_TRUE(trims.threads.empty());
    EXPECT_EQ(trims.released, 1);
}

// A worker may hold what the action worked on until it ends: one started
// before the last long action ended trims as it ends, once what its body and
// its failure handler held is gone; one started after that does not.
TEST_F(BackendTest, AWorkerStartedBeforeTheLastLongActionEndedTrimsAsItEnds) {
    HeapTrims trims(h.backend);
    begin_counted_run(h.backend, "正在删除");
    auto work = std::make_shared<int>(1), failure = std::make_shared<int>(2);
    std::weak_ptr<int> work_held = work, failure_held = failure;
    ASSERT_TRUE(start_worker(
        h.backend, [work] {}, [failure](const std::string&) {}));
    work.reset();
    failure.reset();
    h.backend.with_window(finish_run_holding(nullptr));
    h.loop.run_until_idle();
    trims.run_threads();
    ASSERT_EQ(trims.released, 1);
    ASSERT_TRUE(start_worker(
        h.backend, [] {}, nullptr));

    std::vector<std::pair<bool, bool>> freed;  // the body's, the failure handler's hold at each trim
    trims.at_release = [&] { freed.emplace_back(work_held.expired(), failure_held.expired()); };
    ASSERT_TRUE(h.run_next_worker());
    EXPECT_EQ(trims.released, 2);
    EXPECT_EQ(freed, (std::vector<std::pair<bool, bool>>{{true, true}}));
    ASSERT_TRUE(h.run_next_worker());
    EXPECT_EQ(trims.released, 2) << "a worker started after the end trimmed";
    EXPECT_TRUE(trims.threads.empty());
}

// ---- Progress reporters

struct Seen {
    std::vector<ProgressReport> reports;
};

TEST_F(BackendTest, ReporterCoalescesWhileItsTaskWaitsAndAppliesTheLast) {
    auto seen = std::make_shared<Seen>();
    ProgressReporter report = make_plain_reporter(
        h.backend,
        [seen](AppState&, ui::MainWindow&, const ProgressReport& r) { seen->reports.push_back(r); });
    report(1, 10, "a");
    report(2, 10, "b");
    report(3, 10, "c");
    EXPECT_EQ(h.loop.pending_posts(), 1u);  // one task for the burst
    h.loop.run_until_idle();
    ASSERT_EQ(seen->reports.size(), 2u);  // the first as reported, then the newest
    EXPECT_EQ(seen->reports[0].text, "a");
    EXPECT_EQ(seen->reports[1].done, 3u);
    EXPECT_EQ(seen->reports[1].text, "c");
    report(10, 10, "done");  // the task has run: the next call posts again
    h.loop.run_until_idle();
    ASSERT_EQ(seen->reports.size(), 3u);
    EXPECT_EQ(seen->reports[2].done, 10u);
    EXPECT_FALSE(seen->reports[2].request_id.has_value());
}

TEST_F(BackendTest, LastReportLandsBeforeTheResultPostedAfterIt) {
    std::vector<std::string> order;
    ProgressReporter report = make_plain_reporter(
        h.backend, [&](AppState&, ui::MainWindow&, const ProgressReport& r) { order.push_back(r.text); });
    report(1, 3, "p1");
    report(2, 3, "p2");
    report(3, 3, "p3");
    h.backend.post_locked([&](AppState&, ui::MainWindow&) { order.push_back("result"); });
    h.loop.run_until_idle();
    EXPECT_EQ(order, (std::vector<std::string>{"p1", "p3", "result"}));
}

TEST_F(BackendTest, ReporterAfterShutdownReturnsAndPostsNothing) {
    auto seen = std::make_shared<Seen>();
    ProgressReporter report = make_plain_reporter(
        h.backend,
        [seen](AppState&, ui::MainWindow&, const ProgressReport& r) { seen->reports.push_back(r); });
    h.stop_loop();
    report(1, 2, "x");
    report(2, 2, "y");
    h.loop.run_until_idle();
    EXPECT_TRUE(seen->reports.empty());
}

TEST_F(BackendTest, ReportsFromRealThreadAlwaysEndWithTheLast) {
    h.set_thread_mode(BackendHarness::Threads::Real);
    auto seen = std::make_shared<Seen>();
    ProgressReporter report = make_plain_reporter(
        h.backend,
        [seen](AppState&, ui::MainWindow&, const ProgressReport& r) { seen->reports.push_back(r); });
    start_worker(
        h.backend,
        [report] {
            for (std::uint64_t i = 1; i <= 5000; ++i) report(i, 5000, "step");
        },
        nullptr);
    h.join_workers();
    h.loop.run_until_idle();
    ASSERT_FALSE(seen->reports.empty());
    EXPECT_LE(seen->reports.size(), 5000u);
    EXPECT_EQ(seen->reports.back().done, 5000u);
}

TEST_F(BackendTest, ScanReporterOfSupersededRunIsDropped) {
    auto first = begin_tool_scan(*h.state());
    ASSERT_TRUE(first);
    ProgressReporter old_report = make_scan_reporter(h.backend, first->request_id, apply_tool_scan_progress);
    ASSERT_TRUE(cancel_tool_scan(*h.state()));
    auto second = begin_tool_scan(*h.state());
    ASSERT_TRUE(second);
    ProgressReporter new_report = make_scan_reporter(h.backend, second->request_id, apply_tool_scan_progress);
    old_report(9, 10, "旧扫描");
    new_report(1, 4, "正在扫描");
    h.loop.run_until_idle();
    EXPECT_EQ(h.state()->scan_status_text, "正在扫描（1/4）");
    EXPECT_FLOAT_EQ(h.state()->scan_progress, 0.25f);
    EXPECT_EQ(h.clean().get_scan_progress_text(), "正在扫描（1/4）");
    // After the scan ended, a late report changes nothing.
    h.state()->scan_running = false;
    new_report(4, 4, "晚到");
    h.loop.run_until_idle();
    EXPECT_EQ(h.state()->scan_status_text, "正在扫描（1/4）");
}

TEST(ProgressText, CountsAndFraction) {
    struct Case {
        std::uint64_t done, total;
        const char* text;
        float fraction;
    } cases[] = {
        {0, 0, "正在扫描", 0.0f},
        {1, 3, "正在扫描（1/3）", 1.0f / 3.0f},
        {3, 3, "正在扫描（3/3）", 1.0f},
        {7, 3, "正在扫描（7/3）", 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_text_with_counts("正在扫描", c.done, c.total), c.text);
        EXPECT_FLOAT_EQ(progress_fraction(c.done, c.total), c.fraction);
    }
}

}  // namespace
}  // namespace brenvo
