#pragma once
// A native window that records what the program asked of it.
#include <string>
#include <vector>

#include "platform/native_window.h"

namespace brenvo::test {

class FakeNativeWindow : public NativeWindow {
public:
    bool minimized = false;
    bool maximized = false;
    bool taskbar_visible = true;
    bool visible = true;
    bool shadow = false;
    CornerPreference corners = CornerPreference::Round;
    int repaints = 0;
    int moves = 0;
    std::vector<std::string> calls;

    bool is_minimized() const override { return minimized; }
    void set_minimized(bool m) override {
        minimized = m;
        calls.push_back(m ? "minimize" : "unminimize");
    }
    bool is_maximized() const override { return maximized; }
    void set_maximized(bool m) override {
        maximized = m;
        calls.push_back(m ? "maximize" : "restore");
    }
    void set_taskbar_visible(bool v) override {
        taskbar_visible = v;
        calls.push_back(v ? "taskbar+" : "taskbar-");
    }
    void show_and_raise() override {
        minimized = false;
        visible = true;
        calls.push_back("show");
    }
    void request_repaint() override { ++repaints; }
    void start_system_move() override {
        ++moves;
        calls.push_back("move");
    }
    void set_corner_preference(CornerPreference p) override { corners = p; }
    void set_frame_shadow(bool on) override { shadow = on; }
};

}  // namespace brenvo::test
