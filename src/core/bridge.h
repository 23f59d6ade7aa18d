#pragma once
// The worker bridge: how long work leaves the UI thread and comes back.
//
// A handler on the UI thread marks its run in AppState, unlocks, and starts one
// worker with start_worker(). The worker gets copies of its inputs (never
// AppState, never the window) and reports back only by posting tasks through
// Backend::post / post_locked. A task posted after the UI loop has ended is
// dropped without running; a task whose window is gone drops its work.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "platform/event_loop.h"

namespace brenvo {

// The UI loop as workers see it. Workers may outlive the loop (they are never
// joined), so they hold this handle instead of the loop itself; once detached,
// every post is dropped.
class UiPoster {
public:
    explicit UiPoster(EventLoop* loop) : loop_(loop) {}
    // Any thread. False when the task was dropped (no loop any more).
    bool post(Task task);
    // Called before the loop goes away; later posts are dropped.
    void detach();
    // Only a test asks: it checks, without posting, that the teardown detached
    // the poster before the tray icon went.
    bool attached() const;

private:
    mutable std::mutex mu_;
    EventLoop* loop_;
};

// Starts `body` on a new thread. Returns false with an error text when no
// thread could be started; `body` has then not run and will not run.
using ThreadStarter = std::function<bool(std::function<void()> body, std::string& error)>;

// One detached std::thread per call; a failed start (std::system_error)
// gives the system's text for the error.
bool start_os_thread(std::function<void()> body, std::string& error);

// How the heap's free memory goes back to the system after long actions:
// `release` (empty: release_free_heap) once the last long action that was
// running has ended, on the thread `start` starts (empty: start_os_thread),
// and at the end of each worker started before then. Tests inject their own
// to see when.
struct HeapTrim {
    std::function<void()> release;
    ThreadStarter start;
};

using LockedWork = std::function<void(AppState&, ui::MainWindow&)>;

// What every handler, starter and posted task receives. Cheap to copy; copies
// share the state, the window (weakly) and the UI queue.
struct Backend {
    SharedState state;
    WindowHandle window;
    std::shared_ptr<UiPoster> ui;
    // UI thread only (timers, now_ms). Workers use `ui`.
    EventLoop* loop = nullptr;
    // Empty: real threads (start_os_thread). Tests inject their own.
    ThreadStarter thread_starter;
    HeapTrim heap_trim;

    // Any thread. Runs `task` on the UI thread later; false when dropped.
    bool post(Task task) const;
    // Any thread. Posts a task that upgrades the window (gone: nothing runs),
    // locks AppState and runs `work`. False when the post was dropped.
    bool post_locked(LockedWork work) const;
    // UI thread. Runs `work` now with the window and the lock, or returns
    // false without running it when the window is gone.
    bool with_window(const LockedWork& work) const;
};

// Builds the context for a window and a loop. The poster attaches to `loop`.
Backend make_backend(SharedState state, const std::shared_ptr<ui::MainWindow>& window, EventLoop* loop,
                     ThreadStarter thread_starter = {});

// UI thread, AppState unlocked. Starts `body` on a worker thread.
//
// When the thread cannot be started, `on_failure` runs at once (on the calling
// thread) with the error text, so the feature applies its failure result
// instead of staying busy. When `body` throws, `on_failure` is posted to the
// UI thread with the exception's text: nothing crosses threads. A body should
// still catch its own errors and post its own failure result; this is the last
// resort. Returns whether the thread was started.
bool start_worker(const Backend& backend, std::function<void()> body,
                  std::function<void(const std::string& error)> on_failure);

// UI thread. Runs `work` on a worker thread, then `apply` with its result on
// the UI thread: for a short action that waits on another program (the
// desktop's opener returns only once it has handed a location over) and so
// must not hold up the window. When no thread can be started, both run here
// at once. `work` must not throw.
template <class Result>
void run_aside(const Backend& b, std::function<Result()> work,
               std::function<void(const Backend&, const Result&)> apply) {
    auto body = [b, work, apply] {
        Result result = work();
        b.post([b, apply, result = std::move(result)] { apply(b, result); });
    };
    start_worker(b, std::move(body), [b, work, apply](const std::string&) { apply(b, work()); });
}

// ---- The two run slots with a request id and a cancel token

struct RunTicket {
    std::uint64_t request_id = 0;
    CancelToken cancel;
};

// What an exception says: its what(), or "未知错误" for anything that is not a
// std::exception.
std::string exception_text(std::exception_ptr p);

// Runs work on the calling thread. A throw becomes its text in error and a
// value-initialised result, so a worker can always post the result it has.
template <class Work>
auto run_guarded(Work work, std::string& error) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        error = exception_text(std::current_exception());
    }
    return {};
}

// The window's busy flag set and its busy text from status_text, before the
// run's own setters follow (they run when its result arrives).
void show_busy(ui::MainWindow& w, const AppState& s);

// Starts a run that only counts toward the window's busy flag: under the lock,
// running_tasks + 1 and the status text; while the window exists busy and the
// busy text. The run ends with finish_counted_run in its result task.
void begin_counted_run(const Backend& b, std::string status_text);

// The cleanup tools' scan slot. Refuses (nullopt, nothing changed) while a scan
// or a clean runs. Otherwise: scan_request_id + 1, a new token in scan_cancel
// (the old one dropped unset), running_tasks + 1, scan_running, scan_progress
// 0. The feature sets its own tool, texts and selection.
std::optional<RunTicket> begin_tool_scan(AppState& s);
// Stops a running scan: its token set and taken out, the id advanced (so the
// worker's result is dropped), scan_running cleared, running_tasks - 1.
// False (nothing changed) when no scan runs.
bool cancel_tool_scan(AppState& s);
// A scan result task: false when `request_id` is no longer current (drop the
// result, change nothing). Otherwise takes the token out unset and returns
// true; the feature applies its outcome, then finish_counted_run and
// refresh_all_pages.
bool accept_tool_scan_result(AppState& s, std::uint64_t request_id);

// The overview's temporary-file analysis (not counted in running_tasks).
// Refuses while it runs; otherwise overview_request_id + 1, a new token,
// overview_running set and overview_progress 0.
std::optional<RunTicket> begin_overview_analysis(AppState& s);
// Stops the analysis, whether or not it runs: token set and taken out, id
// advanced, overview_running cleared, overview_progress 0. True when it ran.
bool supersede_overview_analysis(AppState& s);
bool accept_overview_result(AppState& s, std::uint64_t request_id);

}  // namespace brenvo
