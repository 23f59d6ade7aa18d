#pragma once
// The quarantine: nothing a clean or deletion removes is deleted outright.
// Every item is moved into a time-stamped batch folder under the data root,
// and one manifest line per item records where it came from. Nothing here
// ever replaces a file already in the quarantine.
//
// Layout: <data root>/quarantine/<kind>/<compact time stamp>/<item name>
// plus one manifest.jsonl per batch folder. All functions run on workers.
//
// An item's line is on the disk before the item moves, so that nothing is in
// the quarantine without its record, whenever the process is killed or the
// power fails: first the line ends with one more key, "state":"pending";
// once the item has moved the same line follows without it, as every line
// was written before; an item that did not move gets the line once more with
// "state":"not-moved". A pending line that neither follows is a move the
// program did not see end: the item is at quarantine_path if it is there,
// else still at original_path (across volumes, cut between the copy and the
// removal of the original, in both). An item whose line cannot be written
// stays where it is and fails.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"
#include "platform/os_error.h"

namespace brenvo {

inline constexpr std::string_view kQuarantineKindJunkClean = "junk-clean";
inline constexpr std::string_view kQuarantineKindUserFileDelete = "user-file-delete";
inline constexpr std::string_view kQuarantineKindUninstallResidual = "uninstall-residual";

// What a line says of its item (see above): Moved has no "state" key.
enum class QuarantineLineState { Moved, Pending, NotMoved };

// The manifest line's keys in order; a line whose original path is not UTF-8
// text has one more, "original_path_bytes": the exact path with every byte
// that is not UTF-8 (and "%" itself) written "%XX"; then "state" when the
// line is not that of a moved item.
struct QuarantineManifestEntry {
    std::string created_at;  // RFC 3339 local time with offset
    std::filesystem::path original_path;
    std::filesystem::path quarantine_path;
    std::string kind;
    std::uint64_t bytes = 0;
    QuarantineLineState state = QuarantineLineState::Moved;
};

// One compact JSON line, keys in the manifest's order, ended by LF.
std::string quarantine_manifest_line(const QuarantineManifestEntry& entry);
// Appends one line to <batch>/manifest.jsonl and flushes it to the disk.
std::optional<OsError> append_quarantine_manifest(const std::filesystem::path& batch_dir,
                                                  const QuarantineManifestEntry& entry);
// The text of an item that failed because its line could not be written:
// "隔离清单写入失败：" and the error.
std::string quarantine_record_error(const OsError& error);
// Local time as "2024-05-01T09:30:00.250+08:00"; the fraction only when not
// zero, with 3, 6 or 9 digits.
std::string rfc3339_local(std::chrono::system_clock::time_point t);

// Name of the kind folder: every character but ASCII letters and digits as "-".
std::string quarantine_kind_folder(std::string_view kind);

struct QuarantineDirResult {
    std::filesystem::path dir;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};
// Creates the batch folder of one run: <data_root>/quarantine/<kind>/<stamp>.
QuarantineDirResult quarantine_dir(const std::filesystem::path& data_root, std::string_view kind);
// The same under the program's data root (data_root_dir).
QuarantineDirResult quarantine_dir(std::string_view kind);

// The flat name an item gets in its batch folder, at most 96 characters.
std::string quarantine_item_name(const std::filesystem::path& source);
// <batch>/<item name>, or the item name with "-1", "-2", ... when taken.
std::filesystem::path unique_quarantine_path(const std::filesystem::path& batch_dir,
                                             const std::filesystem::path& source);

enum class QuarantineMoveStatus {
    Moved,
    Skipped,  // the source no longer exists
    Failed,
};
struct QuarantineMoveResult {
    QuarantineMoveStatus status = QuarantineMoveStatus::Skipped;
    std::string error;  // set when Failed
    std::filesystem::path destination;
    std::uint64_t bytes = 0;  // the moved file's size, as its manifest line says
    // The entry was a link: `bytes` is the size of the file it leads to,
    // which stays where it is.
    bool link = false;
};
// Moves one regular file into the batch folder and writes its manifest line.
// A link that leads to a regular file is moved itself (by a rename, or a copy
// of the file's bytes after which only the link is removed); a link to
// anything else, or to nothing, fails with "不是文件：" as a folder does.
QuarantineMoveResult quarantine_move_file(const std::filesystem::path& source,
                                          const std::filesystem::path& batch_dir, std::string_view kind);
// The same for an entry of a folder held open (a walk's entry): the file is
// taken from that very folder, whatever its path text leads to by now. The
// manifest records the entry's path.
QuarantineMoveResult quarantine_move_entry(const fs::EntryRef& source, const std::filesystem::path& batch_dir,
                                           std::string_view kind);

// The moves of one run into its batch folder, made in groups: the pending
// lines of a group are written in one go and flushed to the disk once, then
// its items move one by one in the order they were queued, then the lines
// that say how each went are written. So a clean of many files pays one
// flush per group, not per file. What is queued is done when the group is
// full, on finish() and on destruction; each item's result then reaches its
// callback, in the order queued. A folder's removal queued after its files
// runs after their moves.
class QuarantineRun {
public:
    using Done = std::function<void(const QuarantineMoveResult&)>;

    QuarantineRun(std::filesystem::path batch_dir, std::string_view kind);
    ~QuarantineRun();
    QuarantineRun(const QuarantineRun&) = delete;
    QuarantineRun& operator=(const QuarantineRun&) = delete;

    // Queues the file (or link to one) that `source`, an entry of a folder
    // held open, names, to be moved as quarantine_move_entry moves it: its
    // folder is held on until then (see fs::KeptFolder).
    void add_entry(const fs::EntryRef& source, Done done);
    // The same for an entry of a folder that `holder` keeps open until the
    // move (a fs::RootedDir whose entry it is).
    void add_entry(const fs::HeldEntry& source, std::shared_ptr<const void> holder, Done done);
    // The same for a file named by its path, as quarantine_move_file takes it.
    void add_file(const std::filesystem::path& source, Done done);
    // Queues the removal of the empty folder `folder` (fs::remove_empty_dir),
    // whose failure is ignored.
    void add_empty_dir_removal(const fs::EntryRef& folder);
    // Does everything queued, and flushes the manifest to the disk.
    void finish();

private:
    struct Item;
    // The hold of the folder of `e`, shared with the items before it that
    // lie in the same folder; null when it cannot be had.
    std::shared_ptr<const fs::KeptFolder> hold(const fs::EntryRef& e, std::optional<OsError>& error);
    void push(Item item, bool new_hold);
    void run_group(bool last);

    std::filesystem::path batch_;
    std::string kind_;
    std::vector<Item> items_;
    std::shared_ptr<const fs::KeptFolder> last_folder_;
    std::size_t holds_ = 0;  // folders the queued items hold open
    bool batch_made_ = false;
    bool unflushed_ = false;  // lines were written since the last flush to the disk
};

// Seam for tests: the items of a group and the folders they hold open at
// most, so that small fixtures move in several groups; 0 restores the
// default.
void set_quarantine_group_for_testing(std::size_t items, std::size_t holds);

struct QuarantinePathResult {
    std::uint64_t moved = 0;  // files counted as moved; 0 when the source was gone
    std::string error;        // empty on success
    bool ok() const { return error.empty(); }
};
// Moves a file or a whole folder. A folder is renamed as a whole (never copied)
// and counts as the number of regular files inside it, at least 1.
QuarantinePathResult quarantine_move_path(const std::filesystem::path& source,
                                          const std::filesystem::path& batch_dir, std::string_view kind);

// What a clean or deletion says once its moves into `batch_dir` are done:
// "已隔离 N 个对象，失败 M 个；可在安全目录恢复：" and the batch folder.
std::string quarantine_summary(std::uint64_t moved, std::uint64_t failed,
                               const std::filesystem::path& batch_dir);

}  // namespace brenvo
