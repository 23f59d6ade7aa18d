#pragma once
// Running Windows' own tools and scripts: the command description, the hidden
// run with both streams captured, the decoding of what the tool wrote, and the
// error texts features show.
//
// Results: a `CommandResult` is either the output text (`ok()`, `value()`) or
// a `CommandError` (`error().text`, ready to follow a feature's own prefix
// and "："). `error().os_code` is the system error code when the program
// could not be started, 0 when it ran and failed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/os_error.h"

namespace brenvo {

struct CommandSpec {
    std::string program;
    std::vector<std::string> arguments;
};

struct CommandError {
    std::string text;
    int os_code = 0;
};

class CommandResult {
public:
    CommandResult(std::string text) : v_(std::move(text)) {}
    CommandResult(CommandError error) : v_(std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const std::string& value() const { return std::get<0>(v_); }
    const CommandError& error() const { return std::get<1>(v_); }

private:
    std::variant<std::string, CommandError> v_;
};

// powershell.exe -NoProfile -ExecutionPolicy Bypass -Command <script wrapped
// so that its output is UTF-8 and it runs as one script block>. Not run.
CommandSpec run_powershell(std::string_view script);

// Runs hidden with an empty standard input and returns the decoded output of
// both streams whatever the exit code; an error only when it cannot start.
CommandResult run_process_capture(const CommandSpec& command);

// As run_process_capture, but a non-zero exit code becomes an error built by
// command_failure_error.
CommandResult run_command_checked(const CommandSpec& command);

// Both streams decoded, stderr after stdout on its own line, trimmed.
std::string command_output_text(std::string_view stdout_bytes, std::string_view stderr_bytes);

// The bytes a tool wrote as text: UTF-16 by its byte-order mark, UTF-8 when
// valid, UTF-16LE without mark when most high bytes are zero, else UTF-8 with
// every invalid sequence replaced by U+FFFD.
std::string decode_process_output(std::string_view bytes);

// `text` when not empty, else "命令执行失败，退出码 " + the code as a signed
// 32-bit number.
CommandError command_failure_error(std::string_view text, std::uint32_t exit_code);

// Doubles every quote character PowerShell ends a single-quoted string on
// (' and U+2018, U+2019, U+201A, U+201B), so the value placed between single
// quotes reaches the script unchanged.
std::string powershell_quote(std::string_view text);

// Starts `file` through the shell verb "runas" (the consent prompt) with the
// parameter text as given, without waiting. nullopt on success, else the
// system error code (1223 when the consent was refused).
std::optional<int> relaunch_elevated(const std::string& file, const std::string& parameters,
                                     const std::optional<std::string>& directory);

}  // namespace brenvo
