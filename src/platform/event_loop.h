#pragma once
// The UI thread's event loop as the backend sees it. The Qt build runs it on
// Qt's loop; tests run a manual loop on a virtual clock.
#include <chrono>
#include <cstdint>
#include <functional>

namespace brenvo {

using Task = std::function<void()>;
using TimerId = std::uint64_t;

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Callable from any thread. The task runs on the UI thread, in post order.
    // A task posted after the loop has stopped is dropped, never run.
    virtual void post(Task task) = 0;
    // UI thread only. Runs `task` once, `delay` from now. Returns an id that
    // cancel_timer accepts; cancelling a timer that already ran is harmless.
    virtual TimerId start_timer(std::chrono::milliseconds delay, Task task) = 0;
    virtual void cancel_timer(TimerId id) = 0;
    // Monotonic milliseconds since an arbitrary origin; virtual in tests.
    virtual std::int64_t now_ms() const = 0;
    // Ends the loop; further posts are dropped.
    virtual void quit() = 0;
};

}  // namespace brenvo
