// The window's thread under large profiles: each action is fired through the
// main window's callback (the real backend, the C++ port, real worker threads)
// on a loop of this program's own that runs posted tasks and timers on one
// thread, as the window's loop does. A probe thread posts a no-op every 1 ms;
// its delay (posted to run) is how long the loop could not run. Per action:
// the longest such delay, the longest single task, and the whole action's time
// (fired until its result is in AppState).
//
//   bench_window_thread [folder]      (default: a new folder under /tmp, removed at the end)
//
// bench_window_thread_qt runs the same actions on the program's own window.
//
// The profile: a tree of 220,000 files of which 200,000 are empty (one
// duplicate group) and 20,000 have lengths of their own; 2,000 sparse files of
// 100 MiB for the large-file tool; 100,000 junk rows; 1,000 installed programs;
// 200 startup items in the user's Run key; a log of 100 entries.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/frame/navigation.h"
#include "backend/network/network_tables.h"
#include "backend/wiring/callbacks.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/clean_records.h"
#include "core/log.h"
#include "core/settings_records.h"
#include "core/software_records.h"
#include "core/startup_records.h"
#include "platform/event_loop.h"
#include "platform/registry.h"
#include "window/main_window.h"
#include "window_thread_run.h"

namespace {

using window_bench::Clock;
using window_bench::ms_since;

// Posted tasks and timers, run one at a time on the thread that calls
// run_until. Records how long each task kept the thread.
class TimedLoop : public brenvo::EventLoop {
public:
    void post(brenvo::Task task) override {
        {
            std::lock_guard lock(mu_);
            if (stopped_) return;
            posts_.push_back(std::move(task));
        }
        cv_.notify_one();
    }
    brenvo::TimerId start_timer(std::chrono::milliseconds delay, brenvo::Task task) override {
        std::lock_guard lock(mu_);
        const brenvo::TimerId id = next_id_++;
        timers_.emplace(std::make_pair(Clock::now() + delay, id), std::move(task));
        return id;
    }
    void cancel_timer(brenvo::TimerId id) override {
        std::lock_guard lock(mu_);
        std::erase_if(timers_, [&](const auto& t) { return t.first.second == id; });
    }
    std::int64_t now_ms() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    void quit() override {
        std::lock_guard lock(mu_);
        stopped_ = true;
    }

    // Runs tasks until `done` holds after one of them (checked on this
    // thread), or `limit` passed. False on the time limit.
    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            brenvo::Task task;
            {
                std::unique_lock lock(mu_);
                auto due = [&] { return !timers_.empty() && timers_.begin()->first.first <= Clock::now(); };
                auto wake = timers_.empty() ? Clock::now() + std::chrono::milliseconds(5)
                                            : std::min(timers_.begin()->first.first,
                                                       Clock::now() + std::chrono::milliseconds(5));
                cv_.wait_until(lock, wake, [&] { return !posts_.empty() || due(); });
                if (!posts_.empty()) {
                    task = std::move(posts_.front());
                    posts_.pop_front();
                } else if (due()) {
                    task = std::move(timers_.begin()->second);
                    timers_.erase(timers_.begin());
                }
            }
            if (task) {
                const auto t0 = Clock::now();
                task();
                longest_task_ms = std::max(longest_task_ms, ms_since(t0));
            }
            if (done()) return true;
        }
        return false;
    }

    double longest_task_ms = 0;

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<brenvo::Task> posts_;
    std::map<std::pair<Clock::time_point, brenvo::TimerId>, brenvo::Task> timers_;
    brenvo::TimerId next_id_ = 1;
    bool stopped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const window_bench::Profile profile = window_bench::prepare_profile(argc, argv);
    TimedLoop loop;
    auto window = std::make_shared<brenvo::ui::MainWindow>();
    brenvo::AppState initial;
    brenvo::fill_fixed_rows(initial);
    initial.settings_path = profile.base / "settings.json";
    initial.scan_locations = {profile.tree};
    brenvo::SharedState shared(std::move(initial));
    brenvo::Backend b = brenvo::make_backend(shared, window, &loop);
    brenvo::install_callback_handlers(*window, b);
    window_bench::Driver driver{loop,
                                [&](const std::function<bool()>& done, std::chrono::seconds limit) {
                                    return loop.run_until(done, limit);
                                },
                                [&] { return loop.longest_task_ms; }, [&] { loop.longest_task_ms = 0; }};
    window_bench::run_actions(driver, *window, shared, profile);
    b.ui->detach();
    window_bench::remove_profile(profile);
    return 0;
}
