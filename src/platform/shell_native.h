#pragma once
// What the system's shell shares with every system: the test seams of
// shell.h as the implementation reads them, the shell's failure values, and
// the start of a program that a stand-in answers for. One native_shell() per
// system.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell.h"

namespace brenvo::shell_detail {

Shell& native_shell();

// The installed consent policy; empty when none is.
ElevationConsent elevation_consent();
// The program a test installed for "open"; empty for the system's default.
std::string desktop_opener();
// How long "open" waits for the opener to return.
std::chrono::milliseconds desktop_opener_wait();

// A failure with the system error `code`: the shell's own value for the
// common errors is the code itself, anything else reads "no association".
ShellExecuteResult failure(int code);
ShellExecuteResult success();

// Starts `file` with the parameter text split as the program would split it.
ShellExecuteResult start_detached(const std::string& file, const std::string& parameters,
                                  const std::string& directory,
                                  std::vector<std::pair<std::string, std::string>> env);

constexpr std::intptr_t kSeErrNoAssoc = 31;
constexpr std::uint32_t kErrorNoAssociation = 1155;

}  // namespace brenvo::shell_detail
