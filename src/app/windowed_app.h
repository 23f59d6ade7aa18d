#pragma once
// The windowed program: the software renderer, the main window with its
// adapter, the application setup, the event loop and the teardown.
#include <memory>
#include <optional>
#include <string>

#include "backend/wiring/app_setup.h"

class QQuickWindow;

namespace brenvo {

class QtEventLoop;

// Returns the process exit code: 0 after the loop ended, 1 when the UI
// toolkit failed (after writing "Error: " and the failure to standard error),
// a failure of its platform (no display) included.
int run_ui_mode(int argc, char** argv);

struct WindowedOptions {
    TrayFacility* tray = nullptr;  // nullptr: the desktop's tray through Qt
    bool start_shortcut_poller = true;
    ThreadStarter thread_starter;  // empty: real threads
};

// The main window's life in the start-up order, one step per call: the port
// with its logic and adapter (on construction), the window's QML files read
// on the engine's loader thread (begin_load), the application setup with the
// window's event hooks (setup), the window made hidden (load), the window
// shown (show) and, once the loop has ended, the teardown. The setup may come
// before or after load: before it, it fills the port while the loader reads
// (the window is then made from the filled port, and the hooks, the frame and
// the start-up one-shots follow as soon as it exists), which is how the
// program starts. Needs a QApplication; UI thread only.
class WindowedSession {
public:
    WindowedSession();
    ~WindowedSession();
    WindowedSession(const WindowedSession&) = delete;
    WindowedSession& operator=(const WindowedSession&) = delete;

    // Starts reading the window's files; load() starts it if nothing did.
    void begin_load();
    // The failure text when the window could not be made.
    std::optional<std::string> load();
    void setup(const WindowedOptions& options = {});
    void show();
    // Hides the window, drops every later post and timer, removes the tray
    // icon and takes the session's services out of the globals.
    void teardown();

    QQuickWindow* window() const;
    QtEventLoop& loop();
    ui::MainWindow& port();
    const AppRuntime& runtime() const;

private:
    // The hooks on the window and what the setup could not do without it.
    void bind_window();
    struct Parts;
    std::unique_ptr<Parts> p_;
};

}  // namespace brenvo
