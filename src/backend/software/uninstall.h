#pragma once
// Running a program's own uninstaller: the command split into program and
// arguments, the hidden start (again elevated when Windows asks for it), the
// watch for the end of the uninstall and, after 45 seconds, the same watch on
// a background thread of its own, once per program.
//
// An uninstall counts as confirmed when its registry key has been missing on
// four checks in a row (half a second apart); it is given up when, from the
// second 2 on, neither the uninstaller nor anything run from the install
// folder has been seen on four checks in a row. Waits use the workers' clock.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "backend/software/uninstall_residue.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/software_records.h"

namespace brenvo {

// The program to uninstall and what its residue scan must leave alone.
struct UninstallJob {
    SoftwareItem item;
    ResidueScope scope;
};

// UninstallString when it is not blank, else QuietUninstallString; trimmed.
std::string uninstall_command(const SoftwareItem& item);

// Whether a program text names a folder ("\", "/" or a drive "X:").
bool has_folder_part(std::string_view program);
// Whether a path text starts from a root or a drive ("\\", "/", "X:"), so
// that where it points does not depend on the working folder.
bool names_its_folder(std::string_view path);
// Whether a path text names an existing regular file here; relative paths
// name nothing.
bool names_existing_file(std::string_view path);
using ExistingFileTest = std::function<bool(std::string_view expanded_path)>;

struct CommandLineSplit {
    std::string program;    // as written (environment references not expanded)
    std::string arguments;  // the rest, trimmed, passed on as written
    bool operator==(const CommandLineSplit&) const = default;
};
// A quoted program ends at its closing quote (none: absent). Otherwise the
// longest prefix ending before a blank (or at the end) that names an existing
// file, once expanded; only prefixes that name their folder are tested, so
// nothing is ever looked for in the working folder (a bare name is left to
// the process starter's search). Failing that, the text up to the first
// blank. Absent for a blank text or an empty program.
std::optional<CommandLineSplit> split_command_line(std::string_view text,
                                                   const ExistingFileTest& exists = names_existing_file);

// The program of the uninstall command with its environment references
// expanded; absent when the command gives none.
std::optional<std::string> uninstaller_program(const SoftwareItem& item);

// Whether the item's uninstall key still exists, or the failure text of the check.
using EntryCheck = std::variant<bool, std::string>;
EntryCheck uninstall_entry_exists(const SoftwareItem& item);

enum class WaitEnd { Confirmed, UninstallerGone, TimedOut };
using WaitOutcome = std::variant<WaitEnd, std::string>;
// Checks every half second until the end (see the header comment); the limit
// counts from the start. `uninstaller` is the program as the command names it.
WaitOutcome wait_for_uninstall(const SoftwareItem& item, const std::optional<std::string>& uninstaller,
                               std::optional<std::chrono::nanoseconds> limit);

struct UninstallFinished {
    UninstallResult result;
};
struct UninstallStillRunning {
    UninstallJob job;
};
struct UninstallFailed {
    std::string message;
};
using UninstallOutcome = std::variant<UninstallFinished, UninstallStillRunning, UninstallFailed>;

// Worker thread: starts the uninstaller and waits up to 45 seconds; a
// confirmed uninstall has its residues scanned half a second later.
UninstallOutcome run_uninstall(const UninstallJob& job);
// Worker thread: run_uninstall, posted as apply_uninstall_outcome.
void run_uninstall_worker(const Backend& b, const UninstallJob& job);

// Background thread: the same watch without a limit, then the residue scan;
// posted as apply_background_uninstall.
ResidueScanOutcome wait_in_background(const UninstallJob& job);
void background_uninstall_waiter(const Backend& b, const UninstallJob& job);

// UI thread, AppState locked: ends the run (running_tasks - 1) and shows the
// outcome; a run still going on gets one background waiter per program.
void apply_uninstall_outcome(const Backend& b, AppState& s, ui::MainWindow& w, UninstallOutcome outcome);
// UI thread, AppState locked: dropped once the program's key has left
// background_uninstalls (a later run finished first).
void apply_background_uninstall(AppState& s, ui::MainWindow& w, ResidueScanOutcome outcome,
                                const std::string& key);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_uninstall_software(const Backend& b, int row);

}  // namespace brenvo
