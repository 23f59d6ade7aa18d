#pragma once
// Child processes as the features use them: started without a window, with an
// empty standard input, both output streams captured together, and the exit
// code. Windows programs this machine does not have (powershell.exe, reg.exe,
// netsh, ...) fail to start with "not found" (2) unless a stand-in has been
// registered under their name. The Windows tools whose names exist here with
// another meaning (ping, route, shutdown, reg, cmd, ...) are never taken from
// this machine's PATH either: tests that want a recording executable in their
// place register it with register_program_standin_executable.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/os_error.h"

namespace brenvo {

struct ProcessResult {
    std::string stdout_bytes;
    std::string stderr_bytes;
    // Windows exit codes are 32-bit unsigned. A child killed by a signal ends
    // with 128 + the signal number, never 0.
    std::uint32_t exit_code = 0;
};

struct ProcessStart {
    // A path (anything with a separator) is used as is; a bare name is first
    // looked up among the stand-ins, then on PATH.
    std::string program;
    std::vector<std::string> args;
    // Added to (or replacing in) the inherited environment of the child.
    std::vector<std::pair<std::string, std::string>> extra_env;
    // Working directory of the child; empty keeps ours.
    std::string directory;
    // A Windows command line's rest as a program's own entry gives it (an
    // uninstaller's /D="C:\Program Files\App"): when set, the system's
    // process start puts exactly this text after the program, and `args`,
    // which the caller fills with the same text split, serve only where no
    // command line exists (this machine's children, stand-ins).
    std::optional<std::string> raw_arguments = std::nullopt;
    // A detached start on Windows: a console program gets a console of its
    // own without a window (CREATE_NO_WINDOW), which the console programs it
    // starts share; false starts it with no creation flags, as the shell
    // starts a program. Starts that capture output are always hidden.
    bool no_window = true;
};

// Either the finished run or the reason it could not start.
using ProcessOutcome = std::variant<ProcessResult, OsError>;

// Starts the program, reads stdout and stderr until both close, waits for it.
// Blocks the calling thread; safe to call from any thread.
ProcessOutcome run_process(const ProcessStart& start);

// Starts the program and returns without waiting (the child is reaped in the
// background). Its output goes nowhere. Returns the start error, if any.
// A stand-in runs to completion on the calling thread before this returns.
std::optional<OsError> start_process_detached(const ProcessStart& start);

// Starts the program as start_process_detached does and waits at most `bound`
// for it to end: for a program that hands its work over and returns at once,
// and whose exit code tells whether the hand-over worked. `exit_code` is set
// when it ended in time; absent, it still runs and goes on unwatched (reaped
// in the background). A stand-in runs to completion and gives its exit code.
struct BoundedRun {
    std::optional<OsError> error;  // it could not be started
    std::optional<std::uint32_t> exit_code;
};
BoundedRun start_process_bounded(const ProcessStart& start, std::chrono::milliseconds bound);

// Stand-ins for Windows programs. The name is matched case-insensitively,
// with or without ".exe", against the bare program name or the last component
// of a Windows-style path ("C:\Windows\System32\reg.exe").
using ProgramStandin = std::function<ProcessResult(const std::vector<std::string>& args)>;
void register_program_standin(const std::string& name, ProgramStandin standin);
void unregister_program_standin(const std::string& name);
bool has_program_standin(const std::string& program);
// The name stand-ins are registered and looked up under: the last path
// component, lower case, without ".exe" ("C:\Windows\REG.EXE" -> "reg").
std::string program_standin_key(const std::string& program);
// A stand-in that runs a real executable of this machine (e.g. a recording
// test tool) in place of the Windows program, with the same arguments and the
// start's extra environment, plus `extra_env` and kStandinProgramEnvName set
// to the program as the caller named it ("C:\Windows\System32\reg.exe").
void register_program_standin_executable(const std::string& name, const std::string& executable,
                                         std::vector<std::pair<std::string, std::string>> extra_env = {});
constexpr const char* kStandinProgramEnvName = "BRENVO_STANDIN_PROGRAM";

// The next `count` process starts (run or detached) fail with `code` before
// anything is started. count 0 clears the fault.
void fail_next_process_starts_for_testing(int code, int count = 1);

// True when this process runs "elevated": on this machine that is the
// environment flag BRENVO_ELEVATED=1, which the "runas" shell verb sets.
bool process_is_elevated();
constexpr const char* kElevatedEnvName = "BRENVO_ELEVATED";

// Full path of the running executable.
std::variant<std::string, OsError> current_executable_path();

// A program that comes with the system ("reg.exe") by its path in the
// system folder, the one the system itself names (GetSystemDirectoryW), so
// that a program of that name which the search for a bare name would find
// first (beside this program, in the working folder) is never started in
// its place. This machine has no such folder: the path is
// "C:\Windows\System32\" and the name, which only a stand-in registered
// under the name answers.
std::string system_program_path(std::string_view file_name);

// The arguments this process was started with, after its own name, as UTF-8
// text: main's argv here; on Windows the system's wide command line split by
// its own rules (main's argv holds the ANSI code page's text there).
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace brenvo
