#pragma once
// Meant to be shared: what the network diagnosis takes from the repairs. Its
// abnormal rows are mended by repair actions, and its checks run inside the
// same script frame as the repair scripts, so a check's failure reads as a
// repair's does.
#include <string>
#include <string_view>

#include "core/command.h"

namespace brenvo {

// Runs the action with that id and waits for it: the output on exit code 0,
// else the failure text. An unknown id starts nothing. Worker threads only.
CommandResult repair_action_command(std::string_view id);

// A script body inside the frame every repair script shares: the helpers
// Invoke-Tool (a program's exit code and trimmed output), Assert-Tool (that
// output, or a throw of it when the code is too high) and
// Restart-ServiceOrStart, and the catch that turns a failure into its message
// on the error stream and exit code 1.
std::string repair_script(std::string_view body);

}  // namespace brenvo
