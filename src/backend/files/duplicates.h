#pragma once
// The duplicate finder (cleanup tool 5): its scan locations, the scan over
// them, the paged results and the deletion of copies into the quarantine.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend/files/large_files.h"
#include "backend/frame/progress.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "platform/folder_picker.h"
#include "system/duplicate_scan.h"

namespace brenvo {

// ---- Scan locations

// Desktop, Downloads, Documents, Music, Videos, Pictures, Public: those that
// resolve and exist, each folder once, and lie on the drives of the profile
// the program works on; each known folder outside them is left out with a
// line for a WARN log entry in `skipped`.
std::vector<std::filesystem::path> default_scan_locations(std::vector<std::string>* skipped = nullptr);
// Whether two folder paths name one scan location: the same folder (device
// and inode) or, when either is missing, equal component by component.
bool same_scan_location(const std::filesystem::path& a, const std::filesystem::path& b);
// The entries of scan_locations that are existing folders, in list order.
std::vector<std::filesystem::path> existing_scan_folders(const AppState& s);
// UI thread, AppState locked: the picker's outcome.
void apply_picked_folder(AppState& s, ui::MainWindow& w, const FolderPickOutcome& outcome);

// ---- Scan and results

struct DuplicateScanOutcome {
    std::vector<DuplicateEntry> entries;
    std::optional<std::string> error;
    std::vector<FileScanRoot> roots;   // the folders searched, with the folders they led to
    std::vector<std::string> skipped;  // the folders left out, for WARN log entries
};
// The engine's groups as result entries, by group number, then path text.
std::vector<DuplicateEntry> duplicate_entries_from_groups(const std::vector<dupes::DuplicateGroup>& groups);
// The worker's body: folders off the profile's drives are left out
// (folders_on_profile_drives); the others' roots are taken before the engine
// walks them; the memory the scan freed goes back to the system before it
// returns.
DuplicateScanOutcome run_duplicate_scan(const std::vector<std::filesystem::path>& folders,
                                        const ScanHooks& hooks);

void apply_duplicate_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r);
void apply_duplicate_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                 DuplicateScanOutcome outcome);
// Group and copy counts; the page clamped to the last one (0 when empty).
void recount_duplicates(AppState& s);

// ---- Deletion

// Drops the entries of `keys`, then every group left with one file, then
// ticks no entry has any more; recounts.
void remove_deleted_duplicates(AppState& s, const SelectionKeys& keys);
// `tidied`: the entries and the selection are already without the files.
void apply_duplicate_delete_result(AppState& s, ui::MainWindow& w, const UserFileDeleteOutcome& outcome,
                                   const SelectionKeys& keys, bool tidied = false);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_pick_duplicate_folder(const Backend& b);
void on_delete_duplicate_file(const Backend& b, int row);
void on_delete_selected_duplicates(const Backend& b);
void on_duplicate_next_page(const Backend& b);
void on_open_duplicate_location(const Backend& b, int row);
void on_open_duplicate_finder(const Backend& b);
void on_duplicate_prev_page(const Backend& b);
void on_remove_duplicate_folder(const Backend& b, int row);
void on_restore_default_folders(const Backend& b);
void on_scan_duplicates(const Backend& b);
void on_select_all_duplicates(const Backend& b, bool checked);
void on_toggle_duplicate_file(const Backend& b, int row, bool checked);

}  // namespace brenvo
