#include "backend/wiring/callbacks.h"

#include <functional>
#include <type_traits>

#include "backend/frame/handlers.h"
#include "window/backend_callbacks.h"
#include "window/main_window.h"

namespace brenvo {

namespace {

// A handler's first parameter says what its closure keeps: the whole context,
// the window alone (the title bar's controls, closing the software menu) or
// nothing (quitting), so that none keeps more alive than it uses.
template <class Signature>
struct HandlerBinding;

template <class... Args>
struct HandlerBinding<void(Args...)> {
    template <class Call>
    static std::function<void(Args...)> bind(const Backend& b, Call call) {
        if constexpr (std::is_invocable_v<Call, const Backend&, Args...>) {
            return [b, call](Args... args) { call(b, args...); };
        } else if constexpr (std::is_invocable_v<Call, const WindowHandle&, Args...>) {
            return [win = b.window, call](Args... args) { call(win, args...); };
        } else {
            static_assert(std::is_invocable_v<Call, Args...>,
                          "a handler takes the context, the window or nothing");
            return [call](Args... args) { call(args...); };
        }
    }
};

}  // namespace

void install_callback_handlers(ui::MainWindow& w, const Backend& b) {
#define BRENVO_INSTALL_HANDLER(callback, handler, signature) \
    w.on_##callback(HandlerBinding<signature>::bind(         \
        b, [](const auto&... args) -> decltype(handler(args...)) { return handler(args...); }));
    BRENVO_BACKEND_CALLBACKS(BRENVO_INSTALL_HANDLER)
#undef BRENVO_INSTALL_HANDLER
}

}  // namespace brenvo
