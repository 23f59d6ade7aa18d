#include "core/manual_event_loop.h"

namespace brenvo {

void ManualEventLoop::post(Task task) {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopped_) return;
    posts_.push_back(std::move(task));
}

TimerId ManualEventLoop::start_timer(std::chrono::milliseconds delay, Task task) {
    std::lock_guard<std::mutex> lock(mu_);
    TimerId id = next_id_++;
    if (stopped_) return id;
    std::int64_t d = delay.count() < 0 ? 0 : delay.count();
    timers_.emplace(std::make_pair(now_ + d, id), std::move(task));
    deadline_of_[id] = now_ + d;
    return id;
}

void ManualEventLoop::cancel_timer(TimerId id) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = deadline_of_.find(id);
    if (it == deadline_of_.end()) return;
    timers_.erase(std::make_pair(it->second, id));
    deadline_of_.erase(it);
}

std::int64_t ManualEventLoop::now_ms() const {
    std::lock_guard<std::mutex> lock(mu_);
    return now_;
}

void ManualEventLoop::quit() {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
    posts_.clear();
    timers_.clear();
    deadline_of_.clear();
}

bool ManualEventLoop::stopped() const {
    std::lock_guard<std::mutex> lock(mu_);
    return stopped_;
}

std::size_t ManualEventLoop::pending_posts() const {
    std::lock_guard<std::mutex> lock(mu_);
    return posts_.size();
}

std::size_t ManualEventLoop::pending_timers() const {
    std::lock_guard<std::mutex> lock(mu_);
    return timers_.size();
}

bool ManualEventLoop::run_one_post() {
    Task task;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopped_ || posts_.empty()) return false;
        task = std::move(posts_.front());
        posts_.pop_front();
    }
    task();
    return true;
}

bool ManualEventLoop::run_due_timer() {
    Task task;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopped_ || timers_.empty()) return false;
        auto it = timers_.begin();
        if (it->first.first > now_) return false;
        task = std::move(it->second);
        deadline_of_.erase(it->first.second);
        timers_.erase(it);
    }
    task();
    return true;
}

std::size_t ManualEventLoop::run_until_idle() {
    std::size_t n = 0;
    for (;;) {
        if (run_one_post() || run_due_timer()) {
            ++n;
            continue;
        }
        return n;
    }
}

void ManualEventLoop::advance(std::int64_t ms) {
    std::int64_t target;
    {
        std::lock_guard<std::mutex> lock(mu_);
        target = now_ + (ms < 0 ? 0 : ms);
    }
    run_until_idle();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (stopped_) return;
            if (timers_.empty() || timers_.begin()->first.first > target) {
                now_ = target;
                break;
            }
            now_ = timers_.begin()->first.first;
        }
        run_until_idle();
    }
    run_until_idle();
}

}  // namespace brenvo
