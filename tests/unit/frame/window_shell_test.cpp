#include "backend/frame/window_shell.h"

#include <gtest/gtest.h>

#include "core/manual_event_loop.h"
#include "fakes/fake_native_window.h"

namespace brenvo {
namespace {

class FakeTrayIcon : public TrayIcon {
public:
    explicit FakeTrayIcon(int* alive) : alive_(alive) { ++*alive_; }
    ~FakeTrayIcon() override { --*alive_; }

private:
    int* alive_;
};

class FakeTray : public TrayFacility {
public:
    bool fail = false;
    int alive = 0;
    TrayMenu menu;
    std::shared_ptr<TrayChannel> channel;
    std::unique_ptr<TrayIcon> create(const TrayMenu& s, std::shared_ptr<TrayChannel> c,
                                     std::string* error) override {
        if (fail) {
            *error = "no tray host";
            return nullptr;
        }
        menu = s;
        channel = c;
        return std::make_unique<FakeTrayIcon>(&alive);
    }
};

struct ShellFixture : ::testing::Test {
    ManualEventLoop loop;
    std::shared_ptr<test::FakeNativeWindow> window = std::make_shared<test::FakeNativeWindow>();
    bool tray_on_close = false;
    bool maximized_prop = false;
    int quits = 0;
    FakeTray tray;
    std::shared_ptr<WindowShell> shell = std::make_shared<WindowShell>(
        loop, window,
        WindowShellHooks{[this] { return tray_on_close; }, [this](bool m) { maximized_prop = m; },
                         [this] { ++quits; }});
};

TEST_F(ShellFixture, TrayMenuAndTooltip) {
    ASSERT_TRUE(shell->create_tray(tray));
    EXPECT_EQ(tray.menu.tooltip, "Brenvo");
    EXPECT_EQ(tray.menu.show_label, "打开主界面");
    EXPECT_EQ(tray.menu.quit_label, "退出软件");
    EXPECT_EQ(tray.alive, 1);
}

TEST_F(ShellFixture, CloseWithoutTrayChoiceRemovesIconThenQuits) {
    shell->create_tray(tray);
    shell->on_close_window();
    EXPECT_EQ(tray.alive, 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(ShellFixture, CloseToTrayHidesTaskbarButtonAfter350ms) {
    shell->create_tray(tray);
    tray_on_close = true;
    shell->on_close_window();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window->minimized);
    EXPECT_TRUE(shell->hidden_to_tray());
    loop.advance(349);
    EXPECT_TRUE(window->taskbar_visible);
    loop.advance(1);
    EXPECT_FALSE(window->taskbar_visible);

    // A tray click brings it back, in front, with its taskbar button, at
    // the tray's next tick (every 120 ms from its creation: 360 ms).
    tray.channel->send(TrayCommand::Show);
    loop.advance(9);
    EXPECT_TRUE(window->minimized);
    loop.advance(1);
    EXPECT_FALSE(window->minimized);
    EXPECT_TRUE(window->taskbar_visible);
    EXPECT_FALSE(shell->hidden_to_tray());
    // One repaint at once, then one more 16, 80 and 180 ms later, each
    // probed a millisecond short of its moment and at it.
    EXPECT_EQ(window->repaints, 1);
    struct Repaint {
        int after_ms;
        int repaints;
    } repaints[] = {{15, 1}, {16, 2}, {79, 2}, {80, 3}, {179, 3}, {180, 4}, {1000, 4}};
    int elapsed = 0;
    for (const Repaint& r : repaints) {
        loop.advance(r.after_ms - elapsed);
        elapsed = r.after_ms;
        EXPECT_EQ(window->repaints, r.repaints) << r.after_ms << " ms after the show";
    }
}

TEST_F(ShellFixture, RestoredWithin350msKeepsTaskbarButtonAndFlag) {
    shell->create_tray(tray);
    tray_on_close = true;
    shell->on_close_window();
    window->minimized = false;  // restored from the taskbar
    loop.advance(400);
    EXPECT_TRUE(window->taskbar_visible);
    EXPECT_TRUE(shell->hidden_to_tray());
}

TEST_F(ShellFixture, CloseToTrayWithoutTrayIconKeepsTaskbarButton) {
    tray.fail = true;
    EXPECT_FALSE(shell->create_tray(tray));
    tray_on_close = true;
    shell->on_close_window();
    loop.advance(1000);
    EXPECT_TRUE(window->minimized);
    EXPECT_TRUE(window->taskbar_visible);
    EXPECT_EQ(loop.pending_timers(), 0u);  // no tray tick either
}

TEST_F(ShellFixture, QuitAndShowInOneTickAreHandledInOrder) {
    shell->create_tray(tray);
    window->minimized = true;
    tray.channel->send(TrayCommand::Quit);
    tray.channel->send(TrayCommand::Show);
    loop.advance(119);
    EXPECT_EQ(quits, 0);  // the channel is read every 120 ms, not at once
    loop.advance(1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tray.alive, 0);
    EXPECT_FALSE(window->minimized);
}

TEST_F(ShellFixture, TrayTickReadsTheChannelEvery120ms) {
    shell->create_tray(tray);
    window->minimized = true;
    // A show sent just after each tick waits for the next one, 120 ms on.
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        loop.advance(1);
        tray.channel->send(TrayCommand::Show);
        loop.advance(118);
        EXPECT_TRUE(window->minimized);
        loop.advance(1);
        EXPECT_FALSE(window->minimized);
        window->minimized = true;
    }
}

TEST_F(ShellFixture, MaximiseSwitchesCornersShadowAndProperty) {
    shell->on_toggle_maximize();
    EXPECT_TRUE(window->maximized);
    EXPECT_TRUE(maximized_prop);
    EXPECT_EQ(window->corners, CornerPreference::Square);
    EXPECT_FALSE(window->shadow);
    shell->on_toggle_maximize();
    EXPECT_FALSE(maximized_prop);
    EXPECT_EQ(window->corners, CornerPreference::Round);
    EXPECT_TRUE(window->shadow);
}

TEST_F(ShellFixture, GoneWindowStopsTheTrayTickAndCloseQuits) {
    shell->create_tray(tray);
    window.reset();
    shell->on_minimize_window();  // nothing to do, no crash
    loop.advance(120);
    EXPECT_EQ(loop.pending_timers(), 0u);
    shell->on_close_window();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace brenvo
