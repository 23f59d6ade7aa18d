#pragma once
// The backend's event loop on Qt's: posts and timers run on the thread that
// owns the QObject (the UI thread).
#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/event_loop.h"

class QTimer;

namespace brenvo {

class QtEventLoop : public QObject, public EventLoop {
    Q_OBJECT
public:
    QtEventLoop();
    ~QtEventLoop() override;

    void post(Task task) override;
    TimerId start_timer(std::chrono::milliseconds delay, Task task) override;
    void cancel_timer(TimerId id) override;
    std::int64_t now_ms() const override;
    void quit() override;

    // Called when the application's loop has ended (also done on its own when
    // Qt announces the end): posts not yet run and later posts are dropped,
    // and no timer fires any more.
    void stop();
    bool stopped() const;

private:
    std::atomic<bool> stopped_{false};
    std::unordered_map<TimerId, QTimer*> timers_;
    TimerId next_id_ = 1;
};

}  // namespace brenvo
