#include "backend/shortcuts.h"

#include <pthread.h>

#include <system_error>
#include <thread>

namespace brenvo {

bool register_press(TapTracker& tracker, std::chrono::nanoseconds now) {
    if (tracker.last_press && now - *tracker.last_press <= kDoubleTapWindow && now >= *tracker.last_press) {
        tracker.last_press.reset();
        return true;
    }
    tracker.last_press = now;
    return false;
}

void TapDetector::key_down(std::chrono::nanoseconds now) {
    if (press_) return;  // still held
    press_ = now;
    spoiled_ = false;
}

bool TapDetector::key_up() {
    if (!press_) return false;
    std::chrono::nanoseconds press = *press_;
    press_.reset();
    if (spoiled_) {
        spoiled_ = false;
        return false;
    }
    return register_press(tracker_, press);
}

void TapDetector::other_key() {
    if (press_) spoiled_ = true;
    tracker_.last_press.reset();
}

void TapDetector::reset() {
    tracker_.last_press.reset();
    press_.reset();
    spoiled_ = false;
}

std::vector<ShortcutEvent> ShortcutPollState::sample(const KeyboardSnapshot& keys,
                                                     std::chrono::nanoseconds now) {
    std::vector<ShortcutEvent> events;
    if (keys.alt && !previous_.alt) alt_.key_down(now);
    if (keys.ctrl && !previous_.ctrl) ctrl_.key_down(now);
    // Ctrl is another key for Alt's taps and the other way round.
    if (keys.other || keys.ctrl) alt_.other_key();
    if (keys.other || keys.alt) ctrl_.other_key();
    if (!keys.alt && previous_.alt && alt_.key_up()) events.push_back(ShortcutEvent::AltDoubleTap);
    if (!keys.ctrl && previous_.ctrl && ctrl_.key_up()) events.push_back(ShortcutEvent::CtrlDoubleTap);
    previous_ = keys;
    return events;
}

bool ShortcutChannel::send(ShortcutEvent event) {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return false;
    queue_.push_back(event);
    return true;
}

std::vector<ShortcutEvent> ShortcutChannel::take_all() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<ShortcutEvent> out(queue_.begin(), queue_.end());
    queue_.clear();
    return out;
}

void ShortcutChannel::close_receiver() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    queue_.clear();
}

bool ShortcutChannel::receiver_open() const {
    std::lock_guard<std::mutex> lock(mu_);
    return !closed_;
}

void global_shortcut_poller(std::shared_ptr<ShortcutChannel> channel, KeyboardState& keyboard,
                            WorkerClock& clock) {
    ShortcutPollState state;
    while (channel->receiver_open()) {
        for (ShortcutEvent e : state.sample(keyboard.read(), clock.now())) {
            if (!channel->send(e)) return;
        }
        clock.sleep_for(kShortcutPollInterval);
    }
}

bool start_global_shortcut_poller(std::shared_ptr<ShortcutChannel> channel) {
    try {
        std::thread t([channel]() mutable {
            pthread_setname_np(pthread_self(), kShortcutThreadName);
            global_shortcut_poller(std::move(channel), keyboard_state(), worker_clock());
        });
        t.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::optional<ShortcutEvent> WindowTapHook::key_press(HookKey key, bool auto_repeat,
                                                      std::chrono::nanoseconds now) {
    if (auto_repeat) return std::nullopt;
    switch (key) {
        case HookKey::Alt:
            ctrl_.other_key();
            alt_.key_down(now);
            break;
        case HookKey::Ctrl:
            alt_.other_key();
            ctrl_.key_down(now);
            break;
        case HookKey::Other:
            alt_.other_key();
            ctrl_.other_key();
            break;
    }
    return std::nullopt;
}

std::optional<ShortcutEvent> WindowTapHook::key_release(HookKey key, bool auto_repeat) {
    if (auto_repeat) return std::nullopt;
    if (key == HookKey::Alt && alt_.key_up()) return ShortcutEvent::AltDoubleTap;
    if (key == HookKey::Ctrl && ctrl_.key_up()) return ShortcutEvent::CtrlDoubleTap;
    return std::nullopt;
}

void WindowTapHook::focus_lost() {
    alt_.reset();
    ctrl_.reset();
}

}  // namespace brenvo
