#pragma once
// The quarantine: nothing a clean or deletion removes is deleted outright.
// Every item is moved into a time-stamped batch folder under the data root,
// and one manifest line per item records where it came from. Nothing here
// ever replaces a file already in the quarantine.
//
// Layout: <data root>/quarantine/<kind>/<compact time stamp>/<item name>
// plus one manifest.jsonl per batch folder. All functions run on workers.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/os_error.h"

namespace brenvo {

inline constexpr std::string_view kQuarantineKindJunkClean = "junk-clean";
inline constexpr std::string_view kQuarantineKindUserFileDelete = "user-file-delete";
inline constexpr std::string_view kQuarantineKindUninstallResidual = "uninstall-residual";

// The manifest line's keys in order; a line whose original path is not UTF-8
// text ends with one more, "original_path_bytes": the exact path with every
// byte that is not UTF-8 (and "%" itself) written "%XX".
struct QuarantineManifestEntry {
    std::string created_at;  // RFC 3339 local time with offset
    std::filesystem::path original_path;
    std::filesystem::path quarantine_path;
    std::string kind;
    std::uint64_t bytes = 0;
};

// One compact JSON line, keys in the manifest's order, ended by LF.
std::string quarantine_manifest_line(const QuarantineManifestEntry& entry);
// Appends one line to <batch>/manifest.jsonl. Callers ignore a failure.
std::optional<OsError> append_quarantine_manifest(const std::filesystem::path& batch_dir,
                                                  const QuarantineManifestEntry& entry);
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
