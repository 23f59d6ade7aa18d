#pragma once
// What an uninstalled program leaves behind: its install folder, folders
// named after it in the shared and per-user application-data folders, and
// its uninstall registry key. The residue dialog offers to move the files
// into the quarantine and to delete the key after backing it up.
//
// Every path comes from registry texts, so a candidate is taken only when it
// lies strictly inside one of the Program Files and application-data folders
// (links resolved), names no "." or ".." and is none of the folders that the
// system or other programs share:
//  - none of the folders no clean takes (backend/clean/protected_folders.h:
//    a drive's root, a shell folder or a folder holding one, this program's
//    own folders), nor the temporary folder or a folder holding it;
//  - not a folder reached from a shell folder through well-known shared
//    names only (Microsoft, Windows, Common Files, Temp, Programs, Packages,
//    Start Menu, ...: LOCALAPPDATA\Microsoft, or the Start Menu's Programs
//    under ProgramData\Microsoft\Windows), whatever the program is called;
//  - not a place another installed entry points to, nor a folder holding
//    one: its install folder, its uninstaller or the file of its icon, for
//    every Uninstall key, the ones the software list hides included;
//  - not a folder holding a program a startup item starts (a Run, RunOnce
//    or policy value, a startup-folder file or its shortcut's target).
// Folders compare as the file system compares them (protected_folders.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/app_state.h"
#include "core/bridge.h"

namespace brenvo {

// Folders that stay where they are, whatever a registry text names.
struct ResidueScope {
    // This program's own data: never a residue, nor inside one, nor around one.
    std::vector<std::filesystem::path> own_folders;
    // Where the other inventory entries point (install folders, uninstallers,
    // icon files): never a residue, nor inside one.
    std::vector<std::filesystem::path> other_entry_places;
};
// UI thread: the scope of an uninstall of `item`, from the loaded inventory.
ResidueScope residue_scope_for(const AppState& s, const SoftwareItem& item);
// Worker thread: `scope` with the places of every Uninstall key of the three
// views (those the list hides included) other than `item`'s, and the
// programs of the startup items that are there (backend/startup/startup_programs.h).
// residue_scan reads them when it runs, after the uninstaller.
ResidueScope with_installed_and_startup_places(ResidueScope scope, const SoftwareItem& item);

// This machine's path of a folder or file text from the registry: trimmed,
// one pair of enclosing quotes removed, environment references expanded.
// Absent when it names no absolute place here.
std::optional<std::filesystem::path> registry_path_to_local(std::string_view text);

// Whether the path may be taken as a residue (see the header comment).
bool is_safe_residue_path(const std::filesystem::path& path, const ResidueScope& scope);

// The candidates of residue_scan, in path order, without duplicates: the
// install folder and the name folders under ProgramData, APPDATA and
// LOCALAPPDATA (the name as given and without blanks), each only when safe.
std::vector<std::filesystem::path> residue_candidates(const SoftwareItem& item, const ResidueScope& scope);

// Worker thread: the candidates that exist, their files and bytes, and
// whether the uninstall key remains; or the failure text of that check.
using ResidueScanOutcome = std::variant<UninstallResult, std::string>;
ResidueScanOutcome residue_scan(const SoftwareItem& item, const ResidueScope& scope);

// Worker thread: every path into its own quarantine batch (kind
// "uninstall-residual"), then the remaining key exported and deleted.
struct ResidueCleanOutcome {
    bool ok = false;
    std::string message;  // the success message, or "部分残留未能清理：..."
};
ResidueCleanOutcome residue_clean_worker(const UninstallResult& result);

// UI thread, AppState locked. Success removes the program from the list and
// closes the dialog; a failure keeps both so the user can try again.
void apply_residue_clean(AppState& s, ui::MainWindow& w, const UninstallResult& result,
                         const ResidueCleanOutcome& outcome);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_keep_uninstall_residue(const Backend& b);
void on_clean_uninstall_residue(const Backend& b);

}  // namespace brenvo
