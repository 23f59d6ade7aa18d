#include "app/key_hook.h"

#include <QEvent>
#include <QKeyEvent>
#include <chrono>

namespace brenvo {

HookKey hook_key(int key) {
    switch (key) {
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return HookKey::Alt;
        case Qt::Key_Control:
            return HookKey::Ctrl;
        default:
            return HookKey::Other;
    }
}

namespace {

std::chrono::nanoseconds monotonic_now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace

KeyHook::KeyHook(QWindow* window, KeyHookActions actions, QObject* parent)
    : QObject(parent), window_(window), actions_(std::move(actions)) {
    if (!actions_.now) actions_.now = monotonic_now;
    if (!window) return;
    window->installEventFilter(this);
    connect(window, &QWindow::screenChanged, this, [this](QScreen*) {
        if (actions_.frame_changed) actions_.frame_changed();
    });
}

KeyHook::~KeyHook() {
    if (window_) window_->removeEventFilter(this);
}

bool KeyHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    std::optional<ShortcutEvent> tap;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            tap = taps_.key_press(hook_key(key->key()), key->isAutoRepeat(), actions_.now());
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            tap = taps_.key_release(hook_key(key->key()), key->isAutoRepeat());
            break;
        }
        case QEvent::FocusOut:
        case QEvent::WindowDeactivate:
            taps_.focus_lost();
            break;
        case QEvent::Resize:
            if (actions_.frame_changed) actions_.frame_changed();
            break;
        default:
            break;
    }
    if (tap && actions_.double_tap) actions_.double_tap(*tap);
    return false;
}

}  // namespace brenvo
