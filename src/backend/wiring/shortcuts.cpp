#include "backend/wiring/shortcuts.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "backend/clean/quick_clean.h"
#include "backend/overview/memory_release.h"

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
            alt_down_ = true;
            if (ctrl_down_ || others_down_ > 0) alt_.other_key();
            break;
        case HookKey::Ctrl:
            alt_.other_key();
            ctrl_.key_down(now);
            ctrl_down_ = true;
            if (alt_down_ || others_down_ > 0) ctrl_.other_key();
            break;
        case HookKey::Other:
            ++others_down_;
            alt_.other_key();
            ctrl_.other_key();
            break;
    }
    return std::nullopt;
}

std::optional<ShortcutEvent> WindowTapHook::key_release(HookKey key, bool auto_repeat) {
    if (auto_repeat) return std::nullopt;
    switch (key) {
        case HookKey::Alt:
            alt_down_ = false;
            if (alt_.key_up()) return ShortcutEvent::AltDoubleTap;
            break;
        case HookKey::Ctrl:
            ctrl_down_ = false;
            if (ctrl_.key_up()) return ShortcutEvent::CtrlDoubleTap;
            break;
        case HookKey::Other:
            if (others_down_ > 0) --others_down_;
            break;
    }
    return std::nullopt;
}

void WindowTapHook::focus_lost() {
    alt_.reset();
    ctrl_.reset();
    alt_down_ = ctrl_down_ = false;
    others_down_ = 0;
}

void run_shortcut_action(const Backend& b, ShortcutEvent event) {
    switch (event) {
        case ShortcutEvent::AltDoubleTap:
            start_memory_release(b);
            break;
        case ShortcutEvent::CtrlDoubleTap:
            start_quick_clean(b);
            break;
    }
}

void shortcut_timer_start(const Backend& b, std::shared_ptr<ShortcutChannel> channel,
                          WindowInBackground in_background) {
    if (!b.loop) return;
    b.loop->start_timer(kShortcutTickInterval,
                        [b, channel, in_background] { shortcut_tick(b, channel, in_background); });
}

void shortcut_tick(const Backend& b, std::shared_ptr<ShortcutChannel> channel,
                   WindowInBackground in_background) {
    std::vector<ShortcutEvent> events = channel->take_all();
    if (!b.window.alive()) {
        channel->close_receiver();
        return;
    }
    if (in_background && in_background()) {
        for (ShortcutEvent e : events) {
            if (!b.window.alive()) break;
            run_shortcut_action(b, e);
        }
    }
    shortcut_timer_start(b, channel, in_background);
}

std::shared_ptr<ShortcutChannel> install_global_shortcuts(const Backend& b, WindowInBackground in_background,
                                                          bool start_poller) {
    auto channel = std::make_shared<ShortcutChannel>();
    if (start_poller) start_global_shortcut_poller(channel);
    shortcut_timer_start(b, channel, std::move(in_background));
    return channel;
}

}  // namespace brenvo
