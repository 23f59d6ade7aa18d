#pragma once
// The window shell of the running program, reached by the title-bar handlers.
#include <memory>

#include "backend/frame/window_shell.h"
#include "core/bridge.h"

namespace brenvo {

// UI thread. Set once by the application setup; empty in the helper modes.
void set_window_shell(std::shared_ptr<WindowShell> shell);
std::shared_ptr<WindowShell> window_shell();

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
// The title bar's window controls and the menu close need only the window;
// quit needs nothing at all, so it works whatever state the program is in.
void on_close_window(const WindowHandle& window);
void on_copy_text(const Backend& b, const std::string& label, const std::string& text);
void on_quit_app();
void on_minimize_window(const WindowHandle& window);
void on_open_link(const Backend& b, const std::string& url);
void on_switch_page(const Backend& b, int slot);
void on_drag_window(const WindowHandle& window);
void on_help_menu_action(const Backend& b, int entry);
void on_toggle_maximize(const WindowHandle& window);

}  // namespace brenvo
