#pragma once
// The main window's event hook: it sees the window's events before Qt Quick
// handles them, counts double taps of Alt and Ctrl while the window has the
// keyboard focus, and reports frame changes. It never consumes an event.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <chrono>
#include <functional>

#include "backend/wiring/shortcuts.h"

namespace brenvo {

struct KeyHookActions {
    std::function<void(ShortcutEvent)> double_tap;
    // A resize of the window or a move to a screen with another scale.
    std::function<void()> frame_changed;
    // The monotonic clock the presses are timed on (empty: the steady clock).
    std::function<std::chrono::nanoseconds()> now;
};

// The hook's key for a Qt key: either Alt (AltGr is the right Alt key on
// layouts that give it that role), either Ctrl, or another key.
HookKey hook_key(int qt_key);

class KeyHook : public QObject {
    Q_OBJECT
public:
    // Installs itself on `window`; removed again when destroyed.
    KeyHook(QWindow* window, KeyHookActions actions, QObject* parent = nullptr);
    ~KeyHook() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> window_;
    KeyHookActions actions_;
    WindowTapHook taps_;
};

}  // namespace brenvo
