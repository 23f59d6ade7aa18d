// Keyboard state through X11's key map. The display is opened once, on first
// use, by the one thread that polls; without a display no key is ever down.
#include <mutex>

#include "platform/keyboard.h"
#include "platform/native_services.h"

#ifdef BRENVO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace brenvo {
namespace {

#ifdef BRENVO_HAVE_X11
class X11KeyboardState : public KeyboardState {
public:
    KeyboardSnapshot read() override {
        std::lock_guard<std::mutex> lock(mu_);
        KeyboardSnapshot snap;
        if (!tried_) {
            tried_ = true;
            open();
        }
        if (!display_) return snap;
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        auto down = [&](unsigned code) { return code < 256 && (keys[code / 8] >> (code % 8)) & 1; };
        for (unsigned code = 8; code < 256; ++code) {
            if (!down(code)) continue;
            if (is_alt_[code]) {
                snap.alt = true;
            } else if (is_ctrl_[code]) {
                snap.ctrl = true;
            } else {
                snap.other = true;
            }
        }
        return snap;
    }

private:
    void open() {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        auto mark = [&](bool* table, KeySym sym) {
            KeyCode code = XKeysymToKeycode(display_, sym);
            if (code != 0) table[code] = true;
        };
        mark(is_alt_, XK_Alt_L);
        mark(is_alt_, XK_Alt_R);
        mark(is_alt_, XK_ISO_Level3_Shift);
        mark(is_ctrl_, XK_Control_L);
        mark(is_ctrl_, XK_Control_R);
    }

    std::mutex mu_;
    bool tried_ = false;
    Display* display_ = nullptr;
    bool is_alt_[256] = {};
    bool is_ctrl_[256] = {};
};
using RealKeyboardState = X11KeyboardState;
#else
class NoKeyboardState : public KeyboardState {
public:
    KeyboardSnapshot read() override { return {}; }
};
using RealKeyboardState = NoKeyboardState;
#endif

}  // namespace

// Never destroyed: the poller thread is detached and may still read while
// the process exits. The display connection ends with the process.
KeyboardState& native::keyboard_state() {
    static KeyboardState* real = new RealKeyboardState;
    return *real;
}

}  // namespace brenvo
