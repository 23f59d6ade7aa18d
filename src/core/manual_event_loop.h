#pragma once
// An event loop on a virtual clock. Tests drive it with advance() and
// run_until_idle(); nothing in it sleeps. Posts from other threads are
// accepted and run on the thread that drives the loop.
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/event_loop.h"

namespace brenvo {

class ManualEventLoop : public EventLoop {
public:
    void post(Task task) override;
    TimerId start_timer(std::chrono::milliseconds delay, Task task) override;
    void cancel_timer(TimerId id) override;
    std::int64_t now_ms() const override;
    void quit() override;

    // Runs posted tasks (and the tasks they post) until none is left; timers
    // that are due at the current virtual time run too. Returns tasks run.
    std::size_t run_until_idle();
    // Moves virtual time forward by `ms`, running every timer as its moment
    // comes (in deadline order, then start order) and the posts in between.
    void advance(std::int64_t ms);
    // Posts waiting from other threads are drained by run_until_idle().
    std::size_t pending_posts() const;
    std::size_t pending_timers() const;
    bool stopped() const;

private:
    bool run_one_post();
    bool run_due_timer();

    mutable std::mutex mu_;
    std::deque<Task> posts_;
    // key: (deadline, sequence)
    std::map<std::pair<std::int64_t, TimerId>, Task> timers_;
    std::map<TimerId, std::int64_t> deadline_of_;
    std::int64_t now_ = 0;
    TimerId next_id_ = 1;
    bool stopped_ = false;
};

}  // namespace brenvo
