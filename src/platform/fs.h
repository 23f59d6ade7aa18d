#pragma once
// File operations the cleaning engine relies on. Nothing here ever replaces
// an existing file: a move or copy onto a taken name fails with "already
// exists" and the caller picks another name.
//
// Tests run as root, so refusals the program must survive ("unreadable",
// "locked", "disk full", a move across volumes) are injected through
// set_fs_faults_for_testing instead of being produced with permissions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// What tells two names of one file or folder from two files: its volume and
// its number there (device and inode here; the volume serial and the file
// index of a handle opened with backup semantics on Windows), links and
// junctions followed. Short 8.3 names, junctions, subst drives, "\\?\" forms
// and bind mounts of one folder give one identity. Absent when it cannot be
// read, a missing path among them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> file_identity(const std::filesystem::path& p);

// The identity of what `p` leads to (links followed) and of each folder
// holding it, innermost first, up to the root, as the file system holds
// them rather than as the path names them: each folder above is reached
// from the one below it, never through a name of the path, and a folder
// that is shown at a second place (a bind mount here; on Windows a
// junction, a subst drive or a volume mounted on a folder) counts where its
// file system holds it. So a second name of a folder inside Documents has
// Documents among its ancestors, and a link inside one folder that leads
// out of it has the ancestors of where it leads. Absent when `p` cannot be
// opened, a missing path among them.
//
// Identities a caller has read by path (file_identity), kept for a run of
// reads that asks about the same folders again: with `known`, what a path
// has given once stands for what it names for as long as the caller keeps
// it. On Windows the folders above are opened by the names of the final
// path, and the identity of `p` and of each of them is taken from `known`
// where it is there and added to it where not (an ancestor under its name
// without the "\\?\" prefix, as a path names it): ancestries that share
// folders open each once. Here each folder is reached from the one below
// it, by no name, and `known` is not used.
using IdentityMemo = std::map<std::filesystem::path, std::optional<FileIdentity>>;
std::optional<std::vector<FileIdentity>> folder_ancestry(const std::filesystem::path& p,
                                                         IdentityMemo* known = nullptr);

// ---- Entries of an open folder
//
// An entry is named by the folder that holds it, held open, and its own name.
// Operations through an EntryRef act on the entry of that very folder: a folder
// on the way that another program swapped for a link after it was opened cannot
// send them anywhere else.
struct EntryRef {
    // The open folder: a descriptor; on Windows a held folder's handle
    // (HandleToLong) for the calls that open an entry relative to it, else -1,
    // and `path` names the entry for the others.
    int dir_fd = -1;
    std::string_view name;  // one component inside it
    std::string_view path;  // the entry's whole path as text: faults and messages
};

// The folder holding `p`, opened as any path the user chose is (links in its
// path followed), with p's last component as the entry.
class ParentDir {
public:
    explicit ParentDir(const std::filesystem::path& p);
    ~ParentDir();
    ParentDir(const ParentDir&) = delete;
    ParentDir& operator=(const ParentDir&) = delete;

    // Set when the folder could not be opened; `missing` when it is not there.
    const std::optional<OsError>& error() const { return error_; }
    bool missing() const { return missing_; }
    EntryRef entry() const { return {fd_, name_, path_}; }

private:
    int fd_ = -1;
    std::string name_, path_;
    std::optional<OsError> error_;
    bool missing_ = false;
};

// Metadata of the entry, as file_info.
InfoResult entry_info(const EntryRef& e, bool follow_links);

// An entry of a folder held by the caller, with the texts it is named by.
struct HeldEntry {
    int dir_fd = -1;
    std::string name, path;
    EntryRef ref() const { return {dir_fd, name, path}; }
};

// A folder opened one component at a time from the root of its path, never
// through a link in any component, and held open: what is done by name in it
// happens in that very folder, whatever is later put in its path. Below
// `base` (a folder on the path, the path itself included) no component may be
// a mount point either, as where another folder is mounted in place of one.
// On Windows every component is held without delete sharing, so that none
// can be renamed or replaced while the folder is held, and a reparse point
// (a link, a junction, a mounted volume) on the way is refused.
class NoLinkDir {
public:
    enum class Failure { None, Missing, Link, Mount, NotFolder, Error };

    // With `create`, missing components below `base` are made.
    NoLinkDir(const std::filesystem::path& path, const std::filesystem::path& base, bool create);
    ~NoLinkDir();
    NoLinkDir(const NoLinkDir&) = delete;
    NoLinkDir& operator=(const NoLinkDir&) = delete;

    bool ok() const { return failure_ == Failure::None; }
    Failure failure() const { return failure_; }
    const std::optional<OsError>& error() const { return error_; }  // Error (and Missing)
    // The component that failed the open, as a path.
    const std::filesystem::path& failed_at() const { return failed_at_; }
    const std::filesystem::path& path() const { return path_; }
    // The entry `name` (one component) of the folder.
    HeldEntry entry(std::string_view name) const;
    // True when the folder can be changed only by its owner, and the owner is
    // the user this process runs as or the system's administrators (root):
    // on Windows no allowing entry of its access list lets anyone else write.
    bool owner_only_writable() const;
    // Takes the right to write away from everyone but the owner, when the
    // folder is this user's own. On Windows the folders this program makes
    // inherit such an access list from the user's profile: nothing is changed.
    void restrict_writes_to_owner() const;
    // True when only the system's administrators can change the folder: on
    // Windows it is owned by Administrators or the system account and no
    // allowing entry of its access list lets anyone else write (an owner
    // may always rewrite the list, so a user's own folder never passes).
    // Here, where the elevated helper runs as this same user, the same as
    // owner_only_writable.
    bool machine_only_writable() const;

private:
    std::filesystem::path path_, failed_at_;
    Failure failure_ = Failure::None;
    std::optional<OsError> error_;
    int fd_ = -1;                      // the folder's descriptor; -1 on Windows
    std::vector<std::intptr_t> held_;  // Windows: the handle of each component
};

// A folder found by a walk below a folder the user chose, reached again the
// way the walk reached it: `root` is opened as any path the user chose is
// (links in its own path followed), then each component of `below` from it,
// never through a link (on Windows a reparse point of any kind: a link, a
// junction, a mounted volume). Held open as NoLinkDir is, so that what is done
// by name in it happens in that very folder: a folder on the way that another
// program swapped for a link cannot send it anywhere else.
class RootedDir {
public:
    enum class Failure {
        None,
        Missing,  // the root or a component is gone, or is no folder now
        Link,     // a component below the root is a link
        Error,
    };

    RootedDir(const std::filesystem::path& root, const std::filesystem::path& below);
    ~RootedDir();
    RootedDir(const RootedDir&) = delete;
    RootedDir& operator=(const RootedDir&) = delete;

    bool ok() const { return failure_ == Failure::None; }
    Failure failure() const { return failure_; }
    const std::optional<OsError>& error() const { return error_; }  // Error
    // The component that failed, as a path (the root itself included).
    const std::filesystem::path& failed_at() const { return failed_at_; }
    // The folder the root led to when it was opened, as file_info names it.
    std::uint64_t root_device() const { return root_device_; }
    std::uint64_t root_inode() const { return root_inode_; }
    // The entry `name` (one component) of the folder: its path is the root
    // joined with `below` and `name`.
    HeldEntry entry(std::string_view name) const;

private:
    void fail(Failure f, std::optional<OsError> error, const std::filesystem::path& at);

    std::filesystem::path path_, failed_at_;
    Failure failure_ = Failure::None;
    std::optional<OsError> error_;
    std::uint64_t root_device_ = 0, root_inode_ = 0;
    int fd_ = -1;                      // the folder's descriptor; -1 on Windows
    std::vector<std::intptr_t> held_;  // Windows: the handle of each component
};

// Makes the folder `e` for data of the whole machine that only the system's
// administrators may change. On Windows it is made with its access list from
// the start, so that nothing can be put in it before the list is set: owner
// Administrators; Administrators and the system account full control, Users
// read, inherited by what is made inside; nothing taken over from the folder
// above. Here it is a folder closed to writes of group and others. Fails
// with "already exists" when the name is taken.
std::optional<OsError> create_machine_folder(const EntryRef& e);

// Renames the entry `from` to the entry `to` of a held folder, failing with
// kAlreadyExists when `to` exists, as rename_no_replace above.
std::optional<OsError> rename_no_replace(const EntryRef& from, const EntryRef& to);

// Renames the entry to `to`, failing with kAlreadyExists when `to` exists.
// Uses renameat2(RENAME_NOREPLACE); where the file system refuses the flag,
// link + unlink for files. Fails with kNotSameDevice across volumes.
std::optional<OsError> rename_no_replace(const EntryRef& from, const std::filesystem::path& to);

// Copies the regular file `from` to `to` without ever replacing `to`: the data
// goes to a temporary file in the folder of `to` that has no name (on Windows
// one the system removes when its handle goes), is synced, and only then gets
// the name `to`, never replacing: so a process killed at any point leaves
// either no file or the complete one. Where the file system has no such
// files, an exclusive temporary name takes the data (on Windows marked for
// removal until complete) and is moved into place. The source is opened
// without following a link and without waiting (a FIFO put in its place
// cannot block), and must be a regular file on the open descriptor. On any
// failure the temporary file is removed, so no partial file is left; `from`
// is never touched.
std::optional<OsError> copy_file_no_replace(const EntryRef& from, const std::filesystem::path& to);

// Moves a regular file without replacing anything: a rename; where the rename
// fails for any reason but a taken `to` or a source that is gone (a move across
// volumes, a file another program holds), a copy as copy_file_no_replace, and
// the source is removed only once the copy is in place. When the source then
// cannot be removed, the copy is removed again: a file is never left in two
// places, so a move retried later does not pile up copies.
struct MoveResult {
    std::optional<OsError> error;         // the move did not happen
    std::optional<OsError> rename_error;  // why the rename failed, when the copy was tried
    bool copy_failed = false;             // `error` is the copy's
    bool source_not_removed = false;      // copied, but the source's removal failed (`error`)
};
MoveResult move_file_no_replace(const EntryRef& from, const std::filesystem::path& to);

// Copies the regular file the link `from` leads to, to `to`, as
// copy_file_no_replace copies a file: the link is followed (a FIFO or device
// it leads to neither blocks the open nor is read), and neither the link nor
// its file is touched.
std::optional<OsError> copy_link_target_no_replace(const EntryRef& from, const std::filesystem::path& to);
// Moves a link that leads to a regular file as move_file_no_replace moves a
// file: the link itself is renamed; where that fails, the bytes of the file
// it leads to are copied as copy_link_target_no_replace does and then only
// the link is removed. The file it leads to is never moved or changed.
MoveResult move_link_no_replace(const EntryRef& from, const std::filesystem::path& to);

std::optional<OsError> remove_file(const EntryRef& e);
// Removes an empty folder; fails (kDirNotEmpty) when anything is left in it.
std::optional<OsError> remove_empty_dir(const EntryRef& e);
// Path-named forms, for places the program names itself rather than entries
// of a walked tree: the folder holding the path is opened as ParentDir does,
// then the entry operation above acts in it.
std::optional<OsError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
std::optional<OsError> remove_file(const std::filesystem::path& p);

// Creates `p` and its missing parents.
std::optional<OsError> create_directories(const std::filesystem::path& p);
// Appends `text` to `p` (created when missing), opened and closed per call.
std::optional<OsError> append_to_file(const std::filesystem::path& p, const std::string& text);
// Appends whole lines (`lines` ends with a line feed) to `p`, opened as
// append_to_file opens it. A file that does not
// end with a line feed (a write that a full disk cut short) gets one first,
// so the cut line stays a line of its own and the new ones read whole. With
// `to_disk` the file's data (and the name of a file this call made) is
// flushed to the disk before the call returns, the file's earlier lines
// with it; empty `lines` then only flushes.
std::optional<OsError> append_lines(const std::filesystem::path& p, std::string_view lines, bool to_disk);

// The folder an entry lies in, held on after what named the entry is gone
// (a walk closes a folder once it leaves it): its descriptor is duplicated
// (on Windows a held folder's handle; an entry named by its path alone needs
// none), so what is done later to an entry of it acts in that very folder.
class KeptFolder {
public:
    explicit KeptFolder(const EntryRef& e);
    ~KeptFolder();
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;

    // Set when the folder could not be held (too many open files).
    const std::optional<OsError>& error() const { return error_; }
    // True when `e` is an entry of this very folder, so that this hold
    // serves it as well.
    bool holds_entry_of(const EntryRef& e) const;
    // An entry of the folder: `name` in it, `path` its whole path as text.
    EntryRef entry(std::string_view name, std::string_view path) const { return {fd_, name, path}; }

private:
    int fd_ = -1;
    bool owned_ = false;  // fd_ is this object's own duplicate
    std::uint64_t device_ = 0, inode_ = 0;
    std::optional<OsError> error_;
};

// The one writer of whole files the program puts beside files of others:
// writes `bytes` in full under a fresh random name beside `file`, created
// exclusively and never through a link, flushes them to the disk, then moves
// that onto `file`. A link or any file planted at `file` or at a temporary
// name is never written through: a name of `file` is either the old entry or
// the complete new file, never a torn one. On failure the temporary file is
// gone and `file` is as it was. The path form opens the folder holding
// `file` as ParentDir does; the entry of a held folder (NoLinkDir) is
// written in that folder through its handle, on Windows too.
std::optional<OsError> replace_file_contents(const std::filesystem::path& file, std::string_view bytes);
std::optional<OsError> replace_file_contents(const EntryRef& file, std::string_view bytes);

// The temporary file of a whole-file writer (replace_file_contents, the
// registry store here) is named "<name>.tmp-<process id>-<suffix>" beside
// the file; a writer that is killed before its rename leaves it behind, as
// large as the file. Every writer first removes those of `file` whose
// process no longer runs. Those of running processes, this one's included,
// may be writes under way and stay.
void remove_leftover_temporaries(const EntryRef& file);
void remove_leftover_temporaries(const std::filesystem::path& file);
// The writer's process id in `entry`, when it is such a temporary name of
// `name`.
std::optional<std::uint64_t> leftover_writer(std::string_view name, std::string_view entry);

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
    // Appends (append_to_file, append_lines) fail with "disk full" once this
    // many bytes have been appended, counted over every append since the
    // faults were installed; the write that crosses the mark is cut there.
    std::optional<std::uint64_t> appends_fail_after_bytes;
    // Unnamed temporary files are refused, as on a file system that has none:
    // a copy takes its named temporary.
    bool no_unnamed_temporaries = false;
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

// Points between two steps of a move where another program may change the
// tree; a test hook runs there with the entry's path (nullptr: none).
enum class FsStep {
    BeforeMove,      // the caller has checked the source; nothing moved yet
    BeforeCopyOpen,  // the rename failed; the copy is about to open the source
    CopyOpened,      // the copy's temporary file is open, nothing written (the destination given)
    CopyWriting,     // the copy's first block is written, the rest is not
    CopyComplete,    // the copy's data is written and synced; not yet under its name
    Placed,          // the item is under its destination's name (the destination
                     // given); a copy's source is not yet removed
    BeforeReplace,   // replace_file_contents wrote and synced the new file under its
                     // temporary name (the path given); the rename is next
    // Steps of the moves above this layer (the quarantine), with its manifest's path:
    RecordWritten,  // the lines of the items about to move are on the disk; none moved
    BeforeSettle,   // those items moved or failed; the lines that say so are next
    // append_lines with `to_disk` has the file's lines on the disk (the file's path given).
    Flushed,
};
using FsStepHook = std::function<void(FsStep, std::string_view path)>;
void set_fs_step_hook_for_testing(FsStepHook hook);
// Runs the hook, if one is installed, at a step of a caller's own.
void run_step_hook(FsStep at, std::string_view path);

enum class FsOp { Read, Modify, Create };
// The injected failure for an operation on `p`, if any. Cheap when no fault
// is installed. Used by the walker, which opens folders itself.
std::optional<OsError> injected_fault(const std::filesystem::path& p, FsOp op);
bool faults_installed();

}  // namespace brenvo::fs
