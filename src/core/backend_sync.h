#pragma once
// Keeps the window's `backend_sync` property true while the backend writes the
// window, so the change trackers of user-editable properties stay silent.
// One nesting depth per thread; only the outermost guard switches the flag.
#include <cstdint>
#include <functional>

namespace brenvo {

namespace ui {
class MainWindow;
}

class BackendSyncGuard {
public:
    using Setter = std::function<void(bool)>;
    // The main window port; needs only its declaration, so that a handler
    // that writes through page setters need not include the whole port.
    explicit BackendSyncGuard(ui::MainWindow& window);
    // Writes the window's backend_sync property (the main window port).
    template <class Window>
    requires requires(Window& w) { w.set_backend_sync(true); }
    explicit BackendSyncGuard(Window& window)
        : BackendSyncGuard(Setter([&window](bool v) { window.set_backend_sync(v); })) {}
    // Any other sink of the flag (tests, a window not built from the port).
    explicit BackendSyncGuard(Setter set_backend_sync);
    ~BackendSyncGuard();
    BackendSyncGuard(const BackendSyncGuard&) = delete;
    BackendSyncGuard& operator=(const BackendSyncGuard&) = delete;

    // Depth of the calling thread (for tests).
    static std::uint32_t depth();

private:
    void enter();
    Setter set_;
};

}  // namespace brenvo
