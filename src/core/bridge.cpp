#include "core/bridge.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "core/text_util.h"
#include "platform/memory.h"
#include "platform/os_error.h"
#include "window/ports/shell.h"

namespace brenvo {

bool UiPoster::post(Task task) {
    std::lock_guard<std::mutex> lock(mu_);
    if (loop_ == nullptr) return false;
    loop_->post(std::move(task));
    return true;
}

void UiPoster::detach() {
    std::lock_guard<std::mutex> lock(mu_);
    loop_ = nullptr;
}

bool UiPoster::attached() const {
    std::lock_guard<std::mutex> lock(mu_);
    return loop_ != nullptr;
}

bool start_os_thread(std::function<void()> body, std::string& error) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error& e) {
        error = os_error_text(windows_code_from_errno(e.code().value()));
        return false;
    }
}

bool Backend::post(Task task) const {
    if (!ui) return false;
    return ui->post(std::move(task));
}

namespace {

// How many times the last long action that was running has ended.
std::atomic<std::uint64_t> g_actions_ended{0};

void release_heap(const HeapTrim& trim) {
    if (trim.release)
        trim.release();
    else
        release_free_heap();
}

// Runs `work` under the lock. When it ended the last long action that was
// running, the heap's free memory goes back to the system, as the allocator
// keeps freed memory for reuse otherwise (a deletion of 200,000 listed files
// left the program more than 200 MB above what it held): once the task that
// ran `work` is done (what the action's result held and the state it
// replaced are freed by then), on a thread of its own; and as each worker
// thread that was started before then ends, which may have held what the
// action worked on (its result, or the state it replaced) until then.
void run_locked(const Backend& b, AppState& s, ui::MainWindow& w, const LockedWork& work) {
    const bool running = s.running_tasks > 0;
    work(s, w);
    if (!running || s.running_tasks > 0) return;
    g_actions_ended.fetch_add(1);
    b.post([trim = b.heap_trim] {
        std::string error;
        auto body = [trim] { release_heap(trim); };
        if (trim.start)
            trim.start(std::move(body), error);
        else
            start_os_thread(std::move(body), error);
    });
}

}  // namespace

bool Backend::post_locked(LockedWork work) const {
    return post([b = *this, work = std::move(work)] {
        auto w = b.window.upgrade();
        if (!w) return;
        auto s = b.state.lock();
        run_locked(b, *s, *w, work);
    });
}

bool Backend::with_window(const LockedWork& work) const {
    auto w = window.upgrade();
    if (!w) return false;
    auto s = state.lock();
    run_locked(*this, *s, *w, work);
    return true;
}

Backend make_backend(SharedState state, const std::shared_ptr<ui::MainWindow>& window, EventLoop* loop,
                     ThreadStarter thread_starter) {
    Backend b;
    b.state = std::move(state);
    b.window = WindowHandle(window);
    b.ui = std::make_shared<UiPoster>(loop);
    b.loop = loop;
    b.thread_starter = std::move(thread_starter);
    return b;
}

std::string exception_text(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "未知错误";
    }
}

bool start_worker(const Backend& backend, std::function<void()> body,
                  std::function<void(const std::string& error)> on_failure) {
    auto ui = backend.ui;
    auto guarded = [body = std::move(body), on_failure, ui, trim = backend.heap_trim,
                    ended = g_actions_ended.load()]() mutable {
        try {
            body();
        } catch (...) {
            std::string text = exception_text(std::current_exception());
            if (ui && on_failure) ui->post([on_failure, text] { on_failure(text); });
        }
        // What the work held goes now, not as the thread ends.
        body = nullptr;
        on_failure = nullptr;
        if (g_actions_ended.load() != ended) release_heap(trim);
    };
    std::string error;
    bool started = backend.thread_starter ? backend.thread_starter(std::move(guarded), error)
                                          : start_os_thread(std::move(guarded), error);
    if (!started) {
        if (error.empty()) error = os_error_text(oserr::kNotEnoughMemory);
        if (on_failure) on_failure(error);
    }
    return started;
}

void show_busy(ui::MainWindow& w, const AppState& s) {
    ui::ShellPort& shell = ui::shell_port(w);
    shell.set_busy(true);
    shell.set_busy_text(shown_text(s.status_text));
}

void begin_counted_run(const Backend& b, std::string status_text) {
    auto s = b.state.lock();
    start_counted_run(*s);
    s->status_text = std::move(status_text);
    if (auto w = b.window.upgrade()) show_busy(*w, *s);
}

std::optional<RunTicket> begin_tool_scan(AppState& s) {
    if (s.scan_running || s.clean_running) return std::nullopt;
    RunTicket t;
    t.request_id = ++s.scan_request_id;
    s.scan_cancel = t.cancel;
    start_counted_run(s);
    s.scan_running = true;
    s.scan_progress = 0.0f;
    return t;
}

bool cancel_tool_scan(AppState& s) {
    if (!s.scan_running) return false;
    if (s.scan_cancel) s.scan_cancel->cancel();
    s.scan_cancel.reset();
    ++s.scan_request_id;
    s.scan_running = false;
    finish_counted_run(s);
    return true;
}

bool accept_tool_scan_result(AppState& s, std::uint64_t request_id) {
    if (request_id != s.scan_request_id) return false;
    s.scan_cancel.reset();
    return true;
}

std::optional<RunTicket> begin_overview_analysis(AppState& s) {
    if (s.overview_running) return std::nullopt;
    RunTicket t;
    t.request_id = ++s.overview_request_id;
    s.overview_cancel = t.cancel;
    s.overview_running = true;
    s.overview_progress = 0.0f;
    return t;
}

bool supersede_overview_analysis(AppState& s) {
    bool was_running = s.overview_running;
    if (s.overview_cancel) s.overview_cancel->cancel();
    s.overview_cancel.reset();
    ++s.overview_request_id;
    s.overview_running = false;
    s.overview_progress = 0.0f;
    return was_running;
}

bool accept_overview_result(AppState& s, std::uint64_t request_id) {
    if (request_id != s.overview_request_id) return false;
    s.overview_cancel.reset();
    return true;
}

}  // namespace brenvo
