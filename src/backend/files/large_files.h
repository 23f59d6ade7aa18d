#pragma once
// The large-file tool (cleanup tool 4): every regular file of at least
// 100 MiB in five of the user's folders, largest first; deletion moves files
// into the quarantine. Also the user-file deletion worker that the duplicate
// finder shares.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/frame/progress.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/clean_records.h"
#include "system/file_collector.h"
#include "system/quarantine.h"

namespace brenvo {

inline constexpr std::uint64_t kLargeFileThreshold = 104857600;  // 100 MiB

// Desktop, Downloads, Documents, Videos, Pictures: those that resolve and
// exist, each folder once.
std::vector<std::filesystem::path> large_file_scan_roots();

// The folders of `folders` that lie on the drives of the profile the program
// works on (clean/protected_folders.h: ProfileDrives), in order; each other
// one is left out with a line for a WARN log entry in `skipped`:
// "已跳过" + what + "：该位置 " + the folder + " " + why.
std::vector<std::filesystem::path> folders_on_profile_drives(
    const std::vector<std::filesystem::path>& folders, std::string_view what,
    std::vector<std::string>& skipped);

struct LargeFileScanOutcome {
    std::vector<LargeFileItem> items;
    std::optional<std::string> error;  // "扫描已取消"
    std::vector<FileScanRoot> roots;   // the roots walked, with the folders they led to
    std::vector<std::string> skipped;  // the roots left out, for WARN log entries
};
// The worker's body: walks the roots (reports (0, n, "正在准备扫描大文件..."),
// (i, n, root) and (i + 1, n, root) per root, then (n, n, "正在汇总大文件扫描结果...")),
// lists every regular file of at least the threshold once, sorted by size
// descending, then path text ascending.
LargeFileScanOutcome find_large_files(const std::vector<std::filesystem::path>& roots,
                                      const ScanHooks& hooks);

// ---- User-file deletion (large files and duplicates)

// The root and the folder it led to, as a scan takes them before its walk;
// nullopt when it leads to no folder.
std::optional<FileScanRoot> scan_root(const std::filesystem::path& folder);

// A listed file found again the way its scan found it: from the innermost of
// `roots` that holds it, which must still lead to the folder it led to then,
// through no link below it. Queues it into `run`, its folder held until the
// move: `done` gets 1 moved, 0 when it is gone, or an error text
// (kMovedAwayText ...) when it is no longer where it was found (nothing is
// moved then) or the move failed.
void quarantine_listed_file(QuarantineRun& run, const std::filesystem::path& path,
                            const std::vector<FileScanRoot>& roots,
                            std::function<void(const QuarantinePathResult&)> done);
inline constexpr std::string_view kMovedAwayText = "文件已不在扫描时的位置，未移动：";

struct UserFileDeleteOutcome {
    bool ok = false;
    std::string text;  // the summary, or the failure text
};
// (done, path as displayed or a phase text)
using UserFileDeleteProgress = std::function<void(std::uint64_t, const std::string&)>;
// Moves every path, listed by a scan of `roots`, into one "user-file-delete"
// batch under `data_root`, each as quarantine_listed_file does.
UserFileDeleteOutcome quarantine_user_files(const std::vector<std::filesystem::path>& paths,
                                            const std::vector<FileScanRoot>& roots,
                                            const std::filesystem::path& data_root,
                                            const UserFileDeleteProgress& report);

// A deletion of listed files, as its worker runs it.
struct UserFileDeleteJob {
    // Worker: the files to move, in order; none when nothing ticked is left.
    std::function<std::vector<std::filesystem::path>()> resolve;
    // The result task of an outcome. `on_worker` is false when no thread
    // could be started: the task then runs at once, on the window's thread.
    std::function<LockedWork(const UserFileDeleteOutcome&, bool on_worker)> finish;
    std::string_view nothing_text;  // status and INFO line when `resolve` finds none
};
// UI thread, AppState unlocked: a deletion of large files or duplicates
// starts. Counts the run, sets the clean line to `progress_text` and starts
// a worker that resolves the files and moves them (quarantine_user_files).
// Its progress goes to clean_task_progress / clean_status_text, its outcome to
// the job's result task (also when no thread could be started).
void start_user_file_delete(const Backend& b, std::vector<FileScanRoot> roots, std::string_view progress_text,
                            UserFileDeleteJob job);
// UI thread, AppState locked: nothing ticked to delete.
void report_nothing_ticked(AppState& s, ui::MainWindow& w, std::string_view text);

// ---- Result tasks (UI thread, AppState locked)
void apply_large_file_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r);
void apply_large_file_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                  const LargeFileScanOutcome& outcome);
// `single`: the one deleted path (single form); absent: the selection form.
// `tidied`: the list and the selection are already without the files.
void apply_large_file_delete_result(AppState& s, ui::MainWindow& w, const UserFileDeleteOutcome& outcome,
                                    const std::optional<std::filesystem::path>& single,
                                    const SelectionKeys& keys, bool tidied = false);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_delete_large_file(const Backend& b, int row);
void on_delete_selected_large_files(const Backend& b);
void on_open_large_file_location(const Backend& b, int row);
void on_scan_large_files(const Backend& b);
void on_select_all_large_files(const Backend& b, bool checked);
void on_toggle_large_file(const Backend& b, int row, bool checked);

}  // namespace brenvo
