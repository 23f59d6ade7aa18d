#include "window/window_logic.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace brenvo::ui {

namespace {

constexpr std::array<std::chrono::milliseconds, kWindowTimerCount> kIntervals{
    std::chrono::milliseconds(5000), std::chrono::milliseconds(160), std::chrono::milliseconds(80),
    std::chrono::milliseconds(900),  std::chrono::milliseconds(900), std::chrono::milliseconds(80),
    std::chrono::milliseconds(60),
};

// What a tracker does once its property has really changed.
enum class Action {
    Settings,          // settings_changed unless muted
    DarkMode,          // theme flag always, then settings_changed unless muted
    Autostart,         // autostart_changed unless muted
    DnsPreset,         // dns_preset_changed unless muted
    SoftwareSort,      // software_sort_changed unless muted
    OptimizeProgress,  // one-click memory release bar
    CleanProgress,     // one-click clean bar
};

struct Tracker {
    PropertyId id;
    Action action;
    PropertyValue last;
    bool pending = false;
    bool muted = false;  // backend_sync at the moment of the latest write
};

// The properties each timer's running condition reads.
const std::vector<PropertyId>& condition_inputs(WindowTimer t) {
    static const std::array<std::vector<PropertyId>, kWindowTimerCount> inputs{{
        {},
        {PropertyId::scan_running, PropertyId::clean_running, PropertyId::network_info_loading,
         PropertyId::network_diagnosing, PropertyId::network_repairing, PropertyId::dns_applying,
         PropertyId::dns_testing, PropertyId::speed_test_running},
        {PropertyId::memory_release_running, PropertyId::quick_clean_running},
        {PropertyId::optimize_done},
        {PropertyId::clean_done},
        {PropertyId::speed_test_running},
        {},
    }};
    return inputs[static_cast<std::size_t>(t)];
}

}  // namespace

struct WindowLogic::State : std::enable_shared_from_this<WindowLogic::State> {
    MainWindow& mw;
    EventLoop& loop;
    std::function<void(bool)> theme_sink;
    std::vector<Tracker> trackers;
    struct Condition {
        bool last = false;
        bool pending = false;
    };
    std::array<Condition, kWindowTimerCount> conditions{};
    struct Timer {
        bool running = false;
        std::chrono::milliseconds interval{0};
        TimerId id = 0;
    };
    std::array<Timer, kWindowTimerCount> timers{};
    MainWindow::ObserverId observer = 0;

    State(MainWindow& w, EventLoop& l) : mw(w), loop(l) {}

    bool condition(WindowTimer t) const {
        switch (t) {
            case WindowTimer::StatusPoll:
            case WindowTimer::GaugeAnimation:
                return true;
            case WindowTimer::Spinner:
                return mw.get_scan_running() || mw.get_clean_running() || mw.get_network_info_loading() ||
                       mw.get_network_diagnosing() || mw.get_network_repairing() || mw.get_dns_applying() ||
                       mw.get_dns_testing() || mw.get_speed_test_running();
            case WindowTimer::TaskProgress:
                return mw.get_memory_release_running() || mw.get_quick_clean_running();
            case WindowTimer::MemoryReset:
                return mw.get_optimize_done();
            case WindowTimer::CleanReset:
                return mw.get_clean_done();
            case WindowTimer::GaugePhase:
                return mw.get_speed_test_running();
        }
        return false;
    }

    void on_property(PropertyId id) {
        if (id == PropertyId::backend_sync) return;
        const bool muted = mw.get_backend_sync();
        for (std::size_t i = 0; i < trackers.size(); ++i) {
            if (trackers[i].id != id) continue;
            trackers[i].muted = muted;
            if (!trackers[i].pending) {
                trackers[i].pending = true;
                post([i](State& s) { s.run_tracker(i); });
            }
        }
        for (std::size_t t = 0; t < kWindowTimerCount; ++t) {
            const auto& in = condition_inputs(static_cast<WindowTimer>(t));
            if (std::find(in.begin(), in.end(), id) == in.end()) continue;
            if (!conditions[t].pending) {
                conditions[t].pending = true;
                post([t](State& s) { s.run_condition(t); });
            }
        }
    }

    // Handlers run after the current event, like the toolkit's change handlers.
    void post(std::function<void(State&)> fn) {
        std::weak_ptr<State> weak = weak_from_this();
        loop.post([weak, fn = std::move(fn)] {
            if (auto s = weak.lock()) fn(*s);
        });
    }

    void run_tracker(std::size_t i) {
        Tracker& tr = trackers[i];
        tr.pending = false;
        PropertyValue now = mw.get_property(tr.id);
        if (now == tr.last) return;
        tr.last = now;
        const bool muted = tr.muted;
        switch (tr.action) {
            case Action::Settings:
                if (!muted) mw.fire_settings_changed();
                break;
            case Action::DarkMode:
                if (theme_sink) theme_sink(mw.get_dark_mode());
                if (!muted) mw.fire_settings_changed();
                break;
            case Action::Autostart:
                if (!muted) mw.fire_autostart_changed();
                break;
            case Action::DnsPreset:
                if (!muted) mw.fire_dns_preset_changed();
                break;
            case Action::SoftwareSort:
                if (!muted) mw.fire_software_sort_changed();
                break;
            case Action::OptimizeProgress:
                if (std::get<bool>(now)) {
                    mw.set_optimize_progress(0.04f);
                    mw.set_optimize_done(false);
                    mw.set_optimize_progress_shown(true);
                } else if (mw.get_optimize_progress_shown()) {
                    mw.set_optimize_progress(1.0f);
                    mw.set_optimize_done(true);
                }
                break;
            case Action::CleanProgress:
                if (std::get<bool>(now)) {
                    mw.set_clean_progress(0.03f);
                    mw.set_clean_done(false);
                    mw.set_clean_progress_shown(true);
                } else if (mw.get_clean_progress_shown()) {
                    mw.set_clean_progress(1.0f);
                    mw.set_clean_done(true);
                }
                break;
        }
    }

    void run_condition(std::size_t t) {
        conditions[t].pending = false;
        const bool now = condition(static_cast<WindowTimer>(t));
        if (now == conditions[t].last) return;
        conditions[t].last = now;
        reconcile();
    }

    void reconcile() {
        for (std::size_t t = 0; t < kWindowTimerCount; ++t) {
            Timer& tm = timers[t];
            if (condition(static_cast<WindowTimer>(t))) {
                if (!tm.running || tm.interval != kIntervals[t]) arm(t, kIntervals[t]);
            } else if (tm.running) {
                loop.cancel_timer(tm.id);
                tm.running = false;
            }
        }
    }

    void arm(std::size_t t, std::chrono::milliseconds interval) {
        Timer& tm = timers[t];
        if (tm.running) loop.cancel_timer(tm.id);
        tm.running = true;
        tm.interval = interval;
        std::weak_ptr<State> weak = weak_from_this();
        tm.id = loop.start_timer(interval, [weak, t] {
            if (auto s = weak.lock()) s->tick(t);
        });
    }

    void tick(std::size_t t) {
        // Re-armed before the tick runs, so a tick that stops its own timer wins.
        arm(t, timers[t].interval);
        switch (static_cast<WindowTimer>(t)) {
            case WindowTimer::StatusPoll:
                mw.fire_status_poll_tick();
                break;
            case WindowTimer::Spinner:
                mw.fire_advance_spinner_frame();
                break;
            case WindowTimer::TaskProgress:
                mw.fire_advance_task_progress();
                break;
            case WindowTimer::MemoryReset:
                mw.fire_reset_memory_progress();
                break;
            case WindowTimer::CleanReset:
                mw.fire_reset_clean_progress();
                break;
            case WindowTimer::GaugePhase:
                mw.fire_advance_progress_phase();
                break;
            case WindowTimer::GaugeAnimation:
                mw.fire_animate_progress_bar();
                break;
        }
    }

    void install_handlers() {
        std::weak_ptr<State> weak = weak_from_this();
        auto with = [weak](void (*fn)(State&)) {
            return [weak, fn] {
                if (auto s = weak.lock()) fn(*s);
            };
        };
        mw.on_status_poll_tick(with([](State& s) { s.mw.fire_refresh_status_tick(); }));
        mw.on_advance_spinner_frame(
            with([](State& s) { s.mw.set_spinner_frame(((s.mw.get_spinner_frame() + 1) % 18 + 18) % 18); }));
        mw.on_advance_task_progress(with([](State& s) {
            if (s.mw.get_memory_release_running())
                s.mw.set_optimize_progress(creep(s.mw.get_optimize_progress(), 0.16, 0.008));
            if (s.mw.get_quick_clean_running())
                s.mw.set_clean_progress(creep(s.mw.get_clean_progress(), 0.13, 0.006));
        }));
        mw.on_reset_memory_progress(with([](State& s) {
            s.mw.set_optimize_done(false);
            s.mw.set_optimize_progress_shown(false);
            s.mw.set_optimize_progress(0.0f);
        }));
        mw.on_reset_clean_progress(with([](State& s) {
            s.mw.set_clean_done(false);
            s.mw.set_clean_progress_shown(false);
            s.mw.set_clean_progress(0.0f);
        }));
        mw.on_advance_progress_phase(
            with([](State& s) { s.mw.set_speed_gauge_phase(s.mw.get_speed_gauge_phase() + 1); }));
        mw.on_animate_progress_bar(with([](State& s) {
            if (s.mw.get_speed_test_running()) {
                s.mw.set_speed_gauge_value(
                    gauge_sweep(s.mw.get_speed_gauge_phase(), s.mw.get_speed_gauge_max()));
            } else {
                const double v = s.mw.get_speed_gauge_value();
                const double target = s.mw.get_speed_gauge_target();
                s.mw.set_speed_gauge_value(static_cast<float>(v + (target - v) * 0.25));
            }
        }));
        // Scroll notifications of the window's two scroll views: nothing to do
        // beyond having a handler, so nobody else claims them.
        mw.on_list_scrolled([] {});
        mw.on_list_scrolled_b([] {});
    }
};

WindowLogic::WindowLogic(MainWindow& mw, EventLoop& loop) : state_(std::make_shared<State>(mw, loop)) {
    State& s = *state_;
    const std::pair<PropertyId, Action> watched[] = {
        {PropertyId::auto_release_enabled, Action::Settings},
        {PropertyId::auto_release_threshold, Action::Settings},
        {PropertyId::dark_mode, Action::DarkMode},
        {PropertyId::launch_on_startup, Action::Autostart},
        {PropertyId::tray_on_close, Action::Settings},
        {PropertyId::memory_release_running, Action::OptimizeProgress},
        {PropertyId::quick_clean_running, Action::CleanProgress},
        {PropertyId::dns_preset_index, Action::DnsPreset},
        {PropertyId::software_sort_order, Action::SoftwareSort},
        {PropertyId::software_sort_key, Action::SoftwareSort},
    };
    for (const auto& [id, action] : watched) s.trackers.push_back({id, action, mw.get_property(id)});
    for (std::size_t t = 0; t < kWindowTimerCount; ++t)
        s.conditions[t].last = s.condition(static_cast<WindowTimer>(t));
    s.install_handlers();
    std::weak_ptr<State> weak = state_;
    s.observer = mw.add_property_observer([weak](PropertyId id) {
        if (auto st = weak.lock()) st->on_property(id);
    });
    s.reconcile();
}

WindowLogic::~WindowLogic() {
    State& s = *state_;
    s.mw.remove_observer(s.observer);
    for (auto& tm : s.timers) {
        if (tm.running) s.loop.cancel_timer(tm.id);
        tm.running = false;
    }
}

void WindowLogic::set_theme_dark_sink(std::function<void(bool)> sink) {
    state_->theme_sink = std::move(sink);
}

bool WindowLogic::timer_running(WindowTimer t) const {
    return state_->timers[static_cast<std::size_t>(t)].running;
}

float WindowLogic::creep(float p, double factor, double min_step) {
    const double cur = p;
    double next = std::min(0.94, cur + std::max(min_step, (0.94 - cur) * factor));
    if (next < cur) next = cur;
    return static_cast<float>(next);
}

float WindowLogic::gauge_sweep(int phase, float max_value) {
    const int m = ((phase % 50) + 50) % 50;
    const double pos = 0.12 + 0.7 * (1.0 - std::fabs(static_cast<double>(m) / 25.0 - 1.0));
    return static_cast<float>(pos * static_cast<double>(max_value));
}

}  // namespace brenvo::ui
