#include "backend/wiring/callbacks.h"

#include <functional>
#include <type_traits>

#include "backend/clean/cdrive.h"
#include "backend/clean/clean_home.h"
#include "backend/clean/junk.h"
#include "backend/clean/quick_clean.h"
#include "backend/clean/registry_clean.h"
#include "backend/files/duplicates.h"
#include "backend/files/large_files.h"
#include "backend/network/dns_benchmark.h"
#include "backend/network/dns_switch.h"
#include "backend/network/network_diagnosis.h"
#include "backend/network/network_info.h"
#include "backend/network/network_views.h"
#include "backend/network/speed_test.h"
#include "backend/overview/memory_release.h"
#include "backend/overview/system_status.h"
#include "backend/quick_access/tool_launcher.h"
#include "backend/repair/repairs.h"
#include "backend/settings/settings_handlers.h"
#include "backend/software/software_list.h"
#include "backend/software/software_load.h"
#include "backend/software/uninstall.h"
#include "backend/software/uninstall_residue.h"
#include "backend/startup/startup_items.h"
#include "backend/startup/startup_switch.h"
#include "backend/update/update_flow.h"
#include "backend/wiring/desktop_handlers.h"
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
