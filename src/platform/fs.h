#pragma once
// File operations the cleaning engine relies on. Nothing here ever replaces
// an existing file: a move or copy onto a taken name fails with "already
// exists" and the caller picks another name.
//
// Tests run as root, so refusals the program must survive ("unreadable",
// "locked", "disk full", a move across volumes) are injected through
// set_fs_faults_for_testing instead of being produced with permissions.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os_error.h"

namespace brenvo::fs {

enum class FileKind { Missing, Regular, Directory, Symlink, Other };

struct FileInfo {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;  // regular files only
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Metadata of `p`. With follow_links false a link is reported as Symlink.
// A missing path gives kind Missing and no error; other failures an error.
struct InfoResult {
    FileInfo info;
    std::optional<OsError> error;
};
InfoResult file_info(const std::filesystem::path& p, bool follow_links);

// True when `p` exists (links not followed: a dangling link exists).
bool path_exists(const std::filesystem::path& p);

// Renames `from` to `to`, failing with kAlreadyExists when `to` exists.
// Uses renameat2(RENAME_NOREPLACE); where the file system refuses the flag,
// link + unlink for files. Fails with kNotSameDevice across volumes.
std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies the regular file `from` to `to` without ever replacing `to`: the data
// goes to an exclusive temporary name in the folder of `to`, is synced, and is
// moved into place with rename_no_replace. On any failure the temporary file
// is removed, so no partial file is left; `from` is never touched.
std::optional<OsError> copy_file_no_replace(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

// Moves a regular file without replacing anything. A move across volumes
// copies (as copy_file_no_replace) and removes the source only once the copy
// is in place. A failed removal of the source after a good copy is reported
// with copied_but_source_kept set: both files then exist.
struct MoveResult {
    std::optional<OsError> error;
    bool copied = false;                  // the copy path was taken
    bool copied_but_source_kept = false;  // copy in place, source removal failed
};
MoveResult move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

std::optional<OsError> remove_file(const std::filesystem::path& p);
// Removes an empty folder; fails (kDirNotEmpty) when anything is left in it.
std::optional<OsError> remove_empty_dir(const std::filesystem::path& p);
// Creates `p` and its missing parents.
std::optional<OsError> create_directories(const std::filesystem::path& p);
// Appends `text` to `p` (created when missing), opened and closed per call.
std::optional<OsError> append_to_file(const std::filesystem::path& p, const std::string& text);

// One entry of a folder listing, in listing order; `kind` is not followed.
struct DirEntry {
    std::string name;
    FileKind kind = FileKind::Other;
};
struct ListResult {
    std::vector<DirEntry> entries;
    std::optional<OsError> error;
};
ListResult list_directory(const std::filesystem::path& dir);

// ---- fault injection ----------------------------------------------------
struct FsFaults {
    // The next N renames fail with "not same device", as across volumes.
    int exdev_renames = 0;
    // A copy fails with "disk full" once this many bytes have been written.
    std::optional<std::uint64_t> copy_fails_after_bytes;
    // Paths that cannot be opened, listed or examined: access denied.
    std::set<std::string> unreadable;
    // Paths held open by another program: renaming or removing them fails
    // with a sharing violation; reading them still works.
    std::set<std::string> locked;
    // Folders in which nothing can be created (at or below them): access denied.
    std::set<std::string> uncreatable;
};
// Installs a copy of `faults`; nullptr clears every fault.
void set_fs_faults_for_testing(const FsFaults* faults);

enum class FsOp { Read, Modify, Create };
// The injected failure for an operation on `p`, if any. Cheap when no fault
// is installed. Used by the walker, which opens folders itself.
std::optional<OsError> injected_fault(const std::filesystem::path& p, FsOp op);
bool faults_installed();

}  // namespace brenvo::fs
