#pragma once
// Going back from a cleanup tool to the clean home.
#include "core/bridge.h"

namespace brenvo {

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_back_to_clean_home(const Backend& b);

}  // namespace brenvo
