#pragma once
// Opening a network tool from the network home and going back to it.
#include "core/bridge.h"

namespace brenvo {

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_open_network_tool(const Backend& b, int tool);
void on_back_to_network_home(const Backend& b);

}  // namespace brenvo
