// The window's root timers and change trackers on virtual time.
#include "window/window_logic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/backend_sync.h"
#include "core/manual_event_loop.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

class WindowLogicTest : public ::testing::Test {
protected:
    WindowLogicTest() {
        mw.on_settings_changed([this] { ++settings_changed; });
        mw.on_autostart_changed([this] { ++autostart_changed; });
        mw.on_dns_preset_changed([this] { ++dns_preset_changed; });
        mw.on_software_sort_changed([this] { ++sort_changed; });
        mw.on_refresh_status_tick([this] { ++status_ticks; });
        logic = std::make_unique<WindowLogic>(mw, loop);
        logic->set_theme_dark_sink([this](bool d) { theme_dark.push_back(d); });
    }

    // A write the backend makes: inside a backend_sync batch.
    template <class F>
    void backend(F&& write) {
        mw.set_backend_sync(true);
        write();
        mw.set_backend_sync(false);
    }

    ManualEventLoop loop;
    MainWindow mw;
    std::unique_ptr<WindowLogic> logic;
    int settings_changed = 0, autostart_changed = 0, dns_preset_changed = 0, sort_changed = 0;
    int status_ticks = 0;
    std::vector<bool> theme_dark;
};

TEST_F(WindowLogicTest, IdleWindowRunsOnlyTheStatusPollAndGaugeTimers) {
    EXPECT_TRUE(logic->timer_running(WindowTimer::StatusPoll));
    EXPECT_TRUE(logic->timer_running(WindowTimer::GaugeAnimation));
    for (auto t : {WindowTimer::Spinner, WindowTimer::TaskProgress, WindowTimer::MemoryReset,
                   WindowTimer::CleanReset, WindowTimer::GaugePhase})
        EXPECT_FALSE(logic->timer_running(t)) << static_cast<int>(t);
    // The poll re-arms itself: three ticks in 15 s, none before 5 s.
    loop.advance(4999);
    EXPECT_EQ(status_ticks, 0);
    loop.advance(1);
    EXPECT_EQ(status_ticks, 1);
    loop.advance(10000);
    EXPECT_EQ(status_ticks, 3);
}

TEST_F(WindowLogicTest, SpinnerRunsWhileAnyTaskFlagIsSetAndWrapsAt18) {
    struct Flag {
        const char* name;
        void (MainWindow::*set)(bool);
    };
    const Flag flags[] = {
        {"scan_running", &MainWindow::set_scan_running},
        {"clean_running", &MainWindow::set_clean_running},
        {"network_info_loading", &MainWindow::set_network_info_loading},
        {"network_diagnosing", &MainWindow::set_network_diagnosing},
        {"network_repairing", &MainWindow::set_network_repairing},
        {"dns_applying", &MainWindow::set_dns_applying},
        {"dns_testing", &MainWindow::set_dns_testing},
        {"speed_test_running", &MainWindow::set_speed_test_running},
    };
    for (const auto& f : flags) {
        (mw.*f.set)(true);
        EXPECT_FALSE(logic->timer_running(WindowTimer::Spinner)) << "reconciled only after the event";
        loop.run_until_idle();
        EXPECT_TRUE(logic->timer_running(WindowTimer::Spinner)) << f.name;
        (mw.*f.set)(false);
        loop.run_until_idle();
        EXPECT_FALSE(logic->timer_running(WindowTimer::Spinner)) << f.name;
    }

    mw.set_scan_running(true);
    loop.run_until_idle();
    const int start = mw.get_spinner_frame();
    loop.advance(160 * 17);
    EXPECT_EQ(mw.get_spinner_frame(), (start + 17) % 18);
    loop.advance(160);
    EXPECT_EQ(mw.get_spinner_frame(), start);
    loop.advance(160 * 3);
    mw.set_scan_running(false);
    loop.run_until_idle();
    const int kept = mw.get_spinner_frame();
    loop.advance(5000);
    EXPECT_EQ(mw.get_spinner_frame(), kept) << "a stopped spinner keeps its frame";
}

TEST_F(WindowLogicTest, MemoryReleaseProgressCreepsSnapsAndClears) {
    backend([&] { mw.set_memory_release_running(true); });
    loop.run_until_idle();
    EXPECT_FLOAT_EQ(mw.get_optimize_progress(), 0.04f);
    EXPECT_TRUE(mw.get_optimize_progress_shown());
    EXPECT_FALSE(mw.get_optimize_done());
    EXPECT_TRUE(logic->timer_running(WindowTimer::TaskProgress));

    loop.advance(80);
    EXPECT_NEAR(mw.get_optimize_progress(), 0.184, 1e-6);
    loop.advance(80);
    EXPECT_NEAR(mw.get_optimize_progress(), 0.30496, 1e-6);
    loop.advance(80 * 200);
    EXPECT_FLOAT_EQ(mw.get_optimize_progress(), 0.94f) << "creeps up to 0.94 and stays there";

    backend([&] { mw.set_memory_release_running(false); });
    loop.run_until_idle();
    EXPECT_FLOAT_EQ(mw.get_optimize_progress(), 1.0f);
    EXPECT_TRUE(mw.get_optimize_done());
    EXPECT_FALSE(logic->timer_running(WindowTimer::TaskProgress));
    EXPECT_TRUE(logic->timer_running(WindowTimer::MemoryReset));

    loop.advance(899);
    EXPECT_TRUE(mw.get_optimize_progress_shown());
    loop.advance(1);
    EXPECT_FALSE(mw.get_optimize_done());
    EXPECT_FALSE(mw.get_optimize_progress_shown());
    EXPECT_FLOAT_EQ(mw.get_optimize_progress(), 0.0f);
    EXPECT_FALSE(logic->timer_running(WindowTimer::MemoryReset)) << "one tick, then stopped";
}

TEST_F(WindowLogicTest, RestartWithinTheResetDelayRestartsTheBarInsteadOfClearingIt) {
    mw.set_memory_release_running(true);
    loop.run_until_idle();
    loop.advance(400);
    mw.set_memory_release_running(false);
    loop.run_until_idle();
    ASSERT_TRUE(logic->timer_running(WindowTimer::MemoryReset));
    loop.advance(500);
    mw.set_memory_release_running(true);
    loop.run_until_idle();
    EXPECT_FALSE(logic->timer_running(WindowTimer::MemoryReset));
    EXPECT_FLOAT_EQ(mw.get_optimize_progress(), 0.04f);
    loop.advance(800);  // past the old reset moment
    EXPECT_TRUE(mw.get_optimize_progress_shown());
    EXPECT_GT(mw.get_optimize_progress(), 0.04f);
}

TEST_F(WindowLogicTest, EndOfAnActionThatNeverShowedChangesNothing) {
    mw.set_memory_release_running(true);
    mw.set_memory_release_running(false);  // back again within one event
    loop.run_until_idle();
    EXPECT_FALSE(mw.get_optimize_progress_shown());
    EXPECT_FLOAT_EQ(mw.get_optimize_progress(), 0.0f);
    EXPECT_FALSE(mw.get_optimize_done());
    EXPECT_FALSE(logic->timer_running(WindowTimer::TaskProgress));
}

TEST_F(WindowLogicTest, QuickCleanBarUsesItsOwnStartAndStepsBesideTheMemoryBar) {
    mw.set_memory_release_running(true);
    mw.set_quick_clean_running(true);
    loop.run_until_idle();
    EXPECT_FLOAT_EQ(mw.get_clean_progress(), 0.03f);
    loop.advance(80);
    EXPECT_NEAR(mw.get_optimize_progress(), 0.184, 1e-6);
    EXPECT_NEAR(mw.get_clean_progress(), 0.03 + (0.94 - 0.03) * 0.13, 1e-6);

    loop.advance(220);  // 300 ms after the start
    mw.set_quick_clean_running(false);
    loop.run_until_idle();
    EXPECT_FLOAT_EQ(mw.get_clean_progress(), 1.0f);
    EXPECT_TRUE(mw.get_clean_done());
    EXPECT_TRUE(logic->timer_running(WindowTimer::TaskProgress)) << "the memory release still runs";
    loop.advance(900);
    EXPECT_FALSE(mw.get_clean_done());
    EXPECT_FALSE(mw.get_clean_progress_shown());
    EXPECT_FLOAT_EQ(mw.get_clean_progress(), 0.0f);
    EXPECT_FALSE(logic->timer_running(WindowTimer::CleanReset));
}

TEST(WindowLogicSteps, CreepApproachesTheCapThenTakesTheMinimumStep) {
    EXPECT_NEAR(WindowLogic::creep(0.04f, 0.16, 0.008), 0.184, 1e-6);
    EXPECT_NEAR(WindowLogic::creep(0.935f, 0.16, 0.008), 0.94, 1e-6);  // min step, capped
    EXPECT_NEAR(WindowLogic::creep(0.9f, 0.13, 0.006), 0.906, 1e-6);   // (0.04 * 0.13) < 0.006
    EXPECT_FLOAT_EQ(WindowLogic::creep(0.97f, 0.16, 0.008), 0.97f);    // above the cap stays
}

TEST(WindowLogicSteps, GaugeSweepIsATriangleBetween12And82PercentOfMax) {
    EXPECT_NEAR(WindowLogic::gauge_sweep(0, 100.f), 12.0, 1e-4);
    EXPECT_NEAR(WindowLogic::gauge_sweep(25, 100.f), 82.0, 1e-4);
    EXPECT_NEAR(WindowLogic::gauge_sweep(50, 100.f), 12.0, 1e-4);
    EXPECT_NEAR(WindowLogic::gauge_sweep(75, 200.f), 164.0, 1e-4);
    EXPECT_NEAR(WindowLogic::gauge_sweep(-25, 100.f), 82.0, 1e-4);
}

TEST_F(WindowLogicTest, SpeedGaugeSweepsWhileTestingThenGlidesToTheTarget) {
    mw.set_speed_test_running(true);
    loop.run_until_idle();
    EXPECT_TRUE(logic->timer_running(WindowTimer::GaugePhase));
    loop.advance(80 * 25);  // 25 phase steps
    EXPECT_EQ(mw.get_speed_gauge_phase(), 25);
    loop.advance(40);  // the next 60 ms animation tick (at 2040 ms) reads phase 25
    EXPECT_NEAR(mw.get_speed_gauge_value(), 82.0, 1e-4);

    mw.set_speed_test_running(false);
    loop.run_until_idle();
    EXPECT_FALSE(logic->timer_running(WindowTimer::GaugePhase));
    const int phase = mw.get_speed_gauge_phase();
    loop.advance(60);  // animation tick at 2100 ms
    EXPECT_NEAR(mw.get_speed_gauge_value(), 61.5, 1e-4);
    loop.advance(60);
    EXPECT_NEAR(mw.get_speed_gauge_value(), 61.5 * 0.75, 1e-4);
    EXPECT_EQ(mw.get_speed_gauge_phase(), phase) << "phase is never reset, only stops";

    mw.set_speed_gauge_target(40.f);
    loop.advance(60 * 200);
    EXPECT_NEAR(mw.get_speed_gauge_value(), 40.0, 1e-3);
}

TEST_F(WindowLogicTest, TicksAfterTheLogicIsGoneDoNothing) {
    mw.set_scan_running(true);
    loop.run_until_idle();
    logic.reset();
    const int frame = mw.get_spinner_frame();
    loop.advance(10000);
    EXPECT_EQ(status_ticks, 0);
    EXPECT_EQ(mw.get_spinner_frame(), frame);
    EXPECT_EQ(loop.pending_timers(), 0u);
    mw.fire_advance_spinner_frame();  // a handler left behind must not touch freed state
    EXPECT_EQ(mw.get_spinner_frame(), frame);
}

// --- change trackers ---

TEST_F(WindowLogicTest, UserEditsOfSettingsFireOncePerChangedProperty) {
    mw.set_auto_release_enabled(true);
    mw.set_auto_release_threshold(90);
    mw.set_tray_on_close(true);
    EXPECT_EQ(settings_changed, 0) << "trackers run after the current event";
    loop.run_until_idle();
    EXPECT_EQ(settings_changed, 3);
    mw.set_launch_on_startup(true);
    mw.set_dns_preset_index(2);
    mw.set_software_sort_key(1);
    mw.set_software_sort_order(false);
    loop.run_until_idle();
    EXPECT_EQ(autostart_changed, 1);
    EXPECT_EQ(dns_preset_changed, 1);
    EXPECT_EQ(sort_changed, 2);
    mw.set_software_sort_key(1);  // same value: nothing
    loop.run_until_idle();
    EXPECT_EQ(sort_changed, 2);
}

TEST_F(WindowLogicTest, BackendWritesAreMutedButRemembered) {
    backend([&] {
        mw.set_dark_mode(true);
        mw.set_launch_on_startup(true);
        mw.set_dns_preset_index(3);
        mw.set_software_sort_order(false);
    });
    loop.run_until_idle();
    EXPECT_EQ(theme_dark, (std::vector<bool>{true})) << "the theme follows even a muted change";
    EXPECT_EQ(settings_changed, 0);
    EXPECT_EQ(autostart_changed, 0);
    EXPECT_EQ(dns_preset_changed, 0);
    EXPECT_EQ(sort_changed, 0);

    mw.set_dns_preset_index(3);  // the user picks the preset the backend wrote
    loop.run_until_idle();
    EXPECT_EQ(dns_preset_changed, 0);
    mw.set_dns_preset_index(4);
    loop.run_until_idle();
    EXPECT_EQ(dns_preset_changed, 1);

    mw.set_dark_mode(false);  // the user's own toggle
    loop.run_until_idle();
    EXPECT_EQ(theme_dark, (std::vector<bool>{true, false}));
    EXPECT_EQ(settings_changed, 1);
}

TEST_F(WindowLogicTest, MutingTakesBackendSyncAtTheWriteNotWhenTheTrackerRuns) {
    // Written under the flag, flag cleared before the tracker runs: muted.
    mw.set_backend_sync(true);
    mw.set_tray_on_close(true);
    mw.set_backend_sync(false);
    loop.run_until_idle();
    EXPECT_EQ(settings_changed, 0);

    // Written by the user, flag raised before the tracker runs: fires.
    mw.set_tray_on_close(false);
    mw.set_backend_sync(true);
    loop.run_until_idle();
    mw.set_backend_sync(false);
    EXPECT_EQ(settings_changed, 1);
}

TEST_F(WindowLogicTest, ChangeAndChangeBackBeforeTheTrackerRunsFiresNothing) {
    mw.set_launch_on_startup(true);
    mw.set_launch_on_startup(false);
    mw.set_auto_release_threshold(50);
    mw.set_auto_release_threshold(60);
    mw.set_auto_release_threshold(82);
    mw.set_dark_mode(true);
    mw.set_dark_mode(false);
    loop.run_until_idle();
    EXPECT_EQ(autostart_changed, 0);
    EXPECT_EQ(settings_changed, 0);
    EXPECT_TRUE(theme_dark.empty());

    mw.set_auto_release_threshold(50);
    mw.set_auto_release_threshold(60);
    loop.run_until_idle();
    EXPECT_EQ(settings_changed, 1) << "several changes in a row act once";
}

TEST_F(WindowLogicTest, NestedBatchesMuteUntilTheOutermostEnds) {
    // The backend's nesting: the flag goes true at the first batch and false
    // only when the outermost one ends; every write in between is muted.
    int depth = 0;
    auto enter = [&] {
        if (depth++ == 0) mw.set_backend_sync(true);
    };
    auto leave = [&] {
        if (--depth == 0) mw.set_backend_sync(false);
    };
    enter();
    mw.set_auto_release_enabled(true);
    enter();
    mw.set_software_sort_key(2);
    leave();
    mw.set_dns_preset_index(1);  // still inside the outer batch
    leave();
    mw.set_launch_on_startup(true);  // after it: a user edit
    loop.run_until_idle();
    EXPECT_EQ(settings_changed, 0);
    EXPECT_EQ(sort_changed, 0);
    EXPECT_EQ(dns_preset_changed, 0);
    EXPECT_EQ(autostart_changed, 1);
}

TEST_F(WindowLogicTest, NestedBackendSyncGuardsMuteEveryWriteInsideTheOutermost) {
    {
        BackendSyncGuard outer(mw);
        mw.set_dark_mode(true);
        {
            BackendSyncGuard inner(mw);
            mw.set_software_sort_key(3);
        }
        EXPECT_TRUE(mw.get_backend_sync()) << "the inner guard leaves the flag set";
        mw.set_launch_on_startup(true);
    }
    EXPECT_FALSE(mw.get_backend_sync());
    loop.run_until_idle();
    EXPECT_EQ(theme_dark, (std::vector<bool>{true}));
    EXPECT_EQ(settings_changed, 0);
    EXPECT_EQ(sort_changed, 0);
    EXPECT_EQ(autostart_changed, 0);

    mw.set_software_sort_key(4);  // the user's edit after the batch
    loop.run_until_idle();
    EXPECT_EQ(sort_changed, 1);
}

}  // namespace
}  // namespace brenvo::ui
