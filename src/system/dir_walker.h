#pragma once
// Recursive folder walk that survives a changing tree: a folder that vanishes
// or cannot be read mid-walk is skipped and the walk goes on (the standard
// recursive iterator gives up on the whole walk instead). Links below the
// root are reported, never followed. The program's own data folder is never
// entered, so a clean cannot walk into its own quarantine.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"

namespace brenvo {

enum class WalkKind { Regular, Directory, Symlink, Other };  // Other: FIFO, socket, device

struct WalkEntry {
    std::filesystem::path path;  // empty when WalkOptions::fill_path is off
    // The same path as text; valid only during the visit. Always set.
    std::string_view path_text;
    std::string name;
    WalkKind kind = WalkKind::Other;
    std::uint64_t size = 0;  // regular files, when stat_files is set
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    int depth = 1;  // entries directly inside the root have depth 1
    // Always true: entries whose metadata cannot be read are skipped, not reported.
    bool stat_ok = true;
    // The open folder that holds the entry; valid only during the visit. What
    // is done to the entry through ref() reaches it in that folder, never
    // through a link that replaced the folder's path after it was listed.
    int dir_fd = -1;
    fs::EntryRef ref() const { return {dir_fd, name, path_text}; }
};

enum class WalkAction { Continue, SkipDirectory, Stop };

struct WalkOptions {
    // Polled before every entry; when set the walk ends with Cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // Folders never entered (nor reported), compared by identity, not spelling.
    std::vector<std::filesystem::path> excluded;
    // Skip the program's data folder (see set_walk_protected_dir). On by default.
    bool skip_program_data = true;
    // Follow the root when it is a link to a folder.
    bool follow_root_link = true;
    // Read the size of every regular file (one stat per file).
    bool stat_files = true;
    // With stat_files, also read every regular file's identity (device and
    // inode, which the names of one file share). Linux has it from the same
    // stat; on Windows it costs one more open per file, so a walk that only
    // adds up sizes turns it off, and its files' identity is then {0, 0}.
    bool file_identity = true;
    // Build `path` for every entry. Walks that only need sizes or the text
    // turn it off: a path object costs more than reading the entry.
    bool fill_path = true;
    // Report a folder after its contents instead of before them. SkipDirectory
    // then has no effect.
    bool contents_first = false;
};

enum class WalkStatus {
    Completed,
    Stopped,      // the visitor returned Stop
    Cancelled,    // the cancel flag was set
    RootMissing,  // the root does not exist
    RootNotDirectory,
    RootUnreadable,
};

using WalkVisitor = std::function<WalkAction(const WalkEntry&)>;

// Walks everything below `root` (the root itself is not reported), entries of
// a folder in listing order, depth first. Unreadable entries and folders that
// vanish are skipped silently, and so is a file whose size cannot be read.
WalkStatus walk_directory(const std::filesystem::path& root, const WalkOptions& options,
                          const WalkVisitor& visit);

// The same walk shared by up to `threads` threads, the calling one among
// them, for walks that only gather what they find: a folder's entries are
// still visited in listing order by one thread, and each of its sub-folders
// is entered once the next one is listed: handed open to another thread when
// one can take it, which walks it from that handle (never opening it again by
// path), or walked then by the same thread; the last one is walked by the
// same thread after the folder's other entries. So a chain of folders one
// inside the other stays with one thread instead of being handed on at every
// level. Threads start only once the walk has
// shown it is large enough to pay for them (a small folder is walked on the
// calling thread alone) and are all ended when the call returns. `visit` runs
// on those threads at once; `worker` (0 for the calling thread, below
// `threads`) tells which, so each can keep what it finds apart. Cancellation
// and Stop end the walk on every thread before its next entry; an exception
// from `visit` does so too and is thrown again from the call once every
// thread has ended. At most `threads` open folders wait for a thread at any
// time, besides the one a level each walking thread holds; a thread the
// system cannot start is done without. contents_first is not shared: such a
// walk runs on the calling thread alone. `threads_used`, when given, receives
// how many threads walked.
//
// With `pace`, `threads` is the most that walk at once, and how many of them
// may is asked of `pace` once threads start and then now and then, from one
// walking thread at a time: it is told how many entries were walked since it
// was last asked and how many threads walk now, and returns how many may walk
// from then on (1 to `threads`). A thread beyond that count waits at its next
// entry until one of the others is done or more are allowed, so that no more
// walk than allowed once those walking have reached their next entry.
using SharedWalkVisitor = std::function<WalkAction(const WalkEntry&, unsigned worker)>;
using WalkPace = std::function<unsigned(std::uint64_t entries, unsigned walking)>;
WalkStatus walk_directory_shared(const std::filesystem::path& root, const WalkOptions& options,
                                 unsigned threads, const SharedWalkVisitor& visit,
                                 unsigned* threads_used = nullptr, const WalkPace& pace = {});

// Seam for tests: the entries a walk visits on the calling thread alone
// before it starts another one (0 restores the default), so that small
// fixtures are walked by several threads too.
void set_walk_entries_before_threads_for_testing(std::uint64_t entries);

// Seam for tests: called on the thread that ends a shared walk (Stop,
// cancellation, an exception) once every thread can see it has ended; null
// for none.
void set_walk_end_hook_for_testing(void (*hook)());

// Seam for tests: called on a thread of a paced walk as it begins to wait
// because more walk than are allowed; null for none.
void set_walk_pause_hook_for_testing(void (*hook)());

// The folder every walk with skip_program_data leaves out: the program's data
// root (data_root_dir) unless another was set; nullopt restores that default,
// an empty path means none.
void set_walk_protected_dir(std::optional<std::filesystem::path> dir);
std::filesystem::path walk_protected_dir();

}  // namespace brenvo
