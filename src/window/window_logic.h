#pragma once
// The main window's own behaviour: its seven repeating timers and the change
// trackers over its properties. Plain C++ over the injected event loop, so it
// runs the same on Qt's loop and on a test's virtual clock. UI thread only.
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/event_loop.h"
#include "window/main_window.h"

namespace brenvo::ui {

// The seven root timers, in reconciliation order.
enum class WindowTimer : int {
    StatusPoll = 0,  // 5000 ms, always: fires refresh_status_tick
    Spinner,         // 160 ms while a scan, clean or network task runs
    TaskProgress,    // 80 ms while a one-click release or clean runs
    MemoryReset,     // 900 ms while optimize_done
    CleanReset,      // 900 ms while clean_done
    GaugePhase,      // 80 ms while speed_test_running
    GaugeAnimation,  // 60 ms, always
};
inline constexpr std::size_t kWindowTimerCount = 7;

class WindowLogic {
public:
    // Installs the window's handlers of its timer callbacks, remembers the
    // current value of every watched property and starts the timers whose
    // condition holds. `mw` and `loop` must outlive this object.
    WindowLogic(MainWindow& mw, EventLoop& loop);
    ~WindowLogic();
    WindowLogic(const WindowLogic&) = delete;
    WindowLogic& operator=(const WindowLogic&) = delete;

    // Where the dark-mode tracker writes the theme's dark flag. It is called
    // on every change of dark_mode, muted or not.
    void set_theme_dark_sink(std::function<void(bool)> sink);

    bool timer_running(WindowTimer t) const;

    // One step of each tick handler, as the timers run them.
    static float creep(float p, double factor, double min_step);
    static float gauge_sweep(int phase, float max_value);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace brenvo::ui
