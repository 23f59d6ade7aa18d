#include "platform/qt/qt_event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace brenvo {
namespace {
QElapsedTimer& monotonic() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
}  // namespace

QtEventLoop::QtEventLoop() {
    monotonic();
    // Once the application's loop has ended nothing posted may run any more,
    // whether or not the program has got round to stop() yet.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &QtEventLoop::stop);
}

QtEventLoop::~QtEventLoop() {
    stop();
}

void QtEventLoop::post(Task task) {
    if (stopped_.load(std::memory_order_acquire)) return;
    QPointer<QtEventLoop> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, task = std::move(task)]() {
            if (!self || self->stopped_.load(std::memory_order_acquire)) return;
            task();
        },
        Qt::QueuedConnection);
}

TimerId QtEventLoop::start_timer(std::chrono::milliseconds delay, Task task) {
    TimerId id = next_id_++;
    if (stopped_.load()) return id;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timers_[id] = timer;
    connect(timer, &QTimer::timeout, this, [this, id, timer, task = std::move(task)]() {
        timers_.erase(id);
        timer->deleteLater();
        if (!stopped_.load()) task();
    });
    timer->start(static_cast<int>(delay.count() < 0 ? 0 : delay.count()));
    return id;
}

void QtEventLoop::cancel_timer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

std::int64_t QtEventLoop::now_ms() const {
    return monotonic().elapsed();
}

void QtEventLoop::quit() {
    // exit(), not quit(): Qt's quit() first asks every window to close and
    // gives up when one refuses; ending the loop is not the windows' choice.
    // Outside a running loop there is nothing to end (and exit() would make
    // the next loop end at once).
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

bool QtEventLoop::stopped() const {
    return stopped_.load(std::memory_order_acquire);
}

void QtEventLoop::stop() {
    stopped_.store(true, std::memory_order_release);
    for (auto& [id, t] : timers_) {
        t->stop();
        t->deleteLater();
    }
    timers_.clear();
}

}  // namespace brenvo
