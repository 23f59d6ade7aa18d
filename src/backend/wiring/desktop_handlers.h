#pragma once
// The window shell of the running program, reached by the title-bar handlers.
#include <memory>

#include "backend/frame/window_shell.h"

namespace brenvo {

// UI thread. Set once by the application setup; empty in the helper modes.
void set_window_shell(std::shared_ptr<WindowShell> shell);
std::shared_ptr<WindowShell> window_shell();

}  // namespace brenvo
