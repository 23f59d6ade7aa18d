// The progress bars of the window at the start of a run, the whole window
// over the backend's own page setters: a new run's bar starts empty (or at
// its floor) in the very frame its card appears, not at the fill the last
// run of the same card left and gliding back from there. With
// $BRENVO_SHOTS_DIR set, each card's first frame is left there.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>
#include <string>

#include "backend/frame/navigation.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

class RunProgress : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowAdapter::set_instance(&adapter);
        engine = std::make_unique<QQmlApplicationEngine>();
        window = test::load_main_window(*engine);
        ASSERT_NE(window, nullptr);
        window->resize(1000, 700);
    }
    void TearDown() override {
        test::set_dark_theme(false);
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
        const QStringList seen = warnings.warnings();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }
    void settle() const {
        test::pump_until([] { return false; }, 20);
        window->contentItem()->polish();
        QCoreApplication::processEvents();
    }
    QQuickItem* find(const char* name) const {
        return test::find_item(window->contentItem(), QString::fromLatin1(name));
    }

    test::WarningCollector warnings;
    test::BackendHarness h;
    MainWindowAdapter adapter{*h.window};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

// Which run, on which tool page: the state a handler leaves when it starts one
// (running, progress 0) after a run of the same kind that ended at `last`.
struct RunCase {
    const char* what;
    CleanupTool tool;
    enum Kind { Scan, Clean } kind;
    const char* bar;
    double floor;  // the least the bar shows
};

void set_run(AppState& s, const RunCase& c, bool running, float progress) {
    s.settings->page = Page::Cleaner;
    s.cleanup_tool = c.tool;
    s.duplicate_scope_shown = false;
    refresh_page_titles(s);
    switch (c.kind) {
        case RunCase::Scan:
            s.scan_running = running;
            s.scan_progress = progress;
            break;
        case RunCase::Clean:
            s.clean_running = running;
            s.clean_task_progress = progress;
            break;
    }
}

TEST_F(RunProgress, ANewRunsBarStartsEmptyNotAtTheLastRunsFill) {
    const RunCase cases[] = {
        {"junk scan", CleanupTool::Junk, RunCase::Scan, "scan_bar", 0},
        {"registry scan", CleanupTool::Registry, RunCase::Scan, "scan_bar", 0},
        {"drive-C scan", CleanupTool::CDrive, RunCase::Scan, "scan_bar", 0},
        {"large-file scan", CleanupTool::LargeFiles, RunCase::Scan, "scan_bar", 0},
        {"duplicate scan", CleanupTool::Duplicates, RunCase::Scan, "scan_bar", 0.03},
        {"junk clean", CleanupTool::Junk, RunCase::Clean, "clean_bar", 0},
        {"registry clean", CleanupTool::Registry, RunCase::Clean, "clean_bar", 0},
        {"drive-C clean", CleanupTool::CDrive, RunCase::Clean, "clean_bar", 0},
        {"large-file delete", CleanupTool::LargeFiles, RunCase::Clean, "clean_bar", 0},
        {"duplicate delete", CleanupTool::Duplicates, RunCase::Clean, "clean_bar", 0},
    };
    const QString shots = QString::fromLocal8Bit(qgetenv("BRENVO_SHOTS_DIR"));
    for (const RunCase& c : cases) {
        for (float last : {1.0f, 0.67f}) {
            const bool dark = last < 1.0f;  // both themes, one each
            test::set_dark_theme(dark);
            const std::string what = std::string(c.what) + " after one that ended at " + std::to_string(last);
            set_run(*h.state(), c, false, last);
            h.refresh();
            settle();
            ASSERT_EQ(find(c.bar), nullptr) << what << ": no card between runs";

            set_run(*h.state(), c, true, 0.0f);
            h.refresh();
            // Looked at before any frame or animation step: what the card's
            // first frame shows.
            QQuickItem* bar = find(c.bar);
            ASSERT_NE(bar, nullptr) << what;
            QQuickItem* fill = test::find_item(bar, QStringLiteral("fill"));
            ASSERT_NE(fill, nullptr) << what;
            ASSERT_GT(bar->width(), 100) << what;
            EXPECT_NEAR(fill->width(), c.floor * bar->width(), 0.5) << what << ": at the start";
            if (!shots.isEmpty()) {  // the card's first frame, for people to look at
                ASSERT_TRUE(QDir().mkpath(shots));
                window->grabWindow().save(QStringLiteral("%1/run-start-%2-%3-%4.png")
                                              .arg(shots)
                                              .arg(cleanup_tool_index(c.tool))
                                              .arg(c.kind == RunCase::Scan ? "scan" : "clean")
                                              .arg(dark ? "dark" : "light"));
            }
            settle();
            EXPECT_NEAR(fill->width(), c.floor * bar->width(), 0.5) << what << ": it stays there";

            set_run(*h.state(), c, false, 1.0f);
            h.refresh();
            settle();
        }
    }
}

}  // namespace
}  // namespace brenvo::ui
