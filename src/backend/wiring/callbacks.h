#pragma once
// The callback table: one handler closure per backend callback of the main
// window. `quit_app` holds nothing; the title bar's window controls and
// `close_software_menu` hold a weak window handle only; every other closure
// holds a copy of the context (the shared state, a weak window handle, the UI
// queue). The window's own nine callbacks (timer ticks and scroll
// notifications) are not touched.
#include "core/bridge.h"

namespace brenvo {

void install_callback_handlers(ui::MainWindow& w, const Backend& b);

}  // namespace brenvo
