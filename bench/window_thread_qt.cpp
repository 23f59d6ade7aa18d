// The window's thread under large profiles, on the program's own window: the
// same actions as bench_window_thread (window_thread_run.h), fired through
// the same callbacks, but with the Qt adapter, its list models, the QML pages
// and Qt's event loop of the real program, on the offscreen platform with the
// software renderer. The probe posts a no-op every 1 ms through the program's
// loop; its delay is how long that loop could not run, model updates, bindings
// and the drawing of the visible rows included. Qt's loop does not tell how
// long one task took, so that column stays empty.
//
//   bench_window_thread_qt [folder]   (default: a new folder under /tmp, removed at the end)
#include <QtQml/qqmlextensionplugin.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>

#include "app/windowed_app.h"
#include "platform/qt/qt_event_loop.h"
#include "window_thread_run.h"

Q_IMPORT_QML_PLUGIN(BrenvoPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const window_bench::Profile profile = window_bench::prepare_profile(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    brenvo::WindowedSession session;
    if (auto error = session.load()) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        return 1;
    }
    brenvo::WindowedOptions options;
    options.start_shortcut_poller = false;
    session.setup(options);
    session.show();
    // The window at the size it opens with; the lists draw what fits.
    QQuickWindow* window = session.window();
    brenvo::SharedState shared = session.runtime().backend.state;
    {
        auto s = shared.lock();
        s->scan_locations = {profile.tree};
    }
    auto run_until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = window_bench::Clock::now() + limit;
        while (window_bench::Clock::now() < end) {
            // Returns after at least one event: the probe posts every 1 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (done()) return true;
        }
        return false;
    };
    // Let the start-up settle: the first frame, and the start-up analysis
    // (1.4 s after the start) of a profile without junk locations.
    const auto settled = window_bench::Clock::now() + std::chrono::seconds(3);
    run_until(
        [&] {
            return window_bench::Clock::now() >= settled && window->isExposed() &&
                   !shared.lock()->overview_running;
        },
        std::chrono::seconds(30));
    window_bench::Driver driver{session.loop(), run_until, [] { return -1.0; }, [] {}};
    window_bench::run_actions(driver, session.port(), shared, profile);
    session.teardown();
    window_bench::remove_profile(profile);
    return 0;
}
