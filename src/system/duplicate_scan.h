#pragma once
// The duplicate engine: files of equal length whose contents are equal byte
// for byte form a group. Equal bytes have equal SHA-256 digests, so these are
// the groups of equal length and equal digest (two contents that differ and
// share a digest are not known to exist); no digest is kept or shown, so none
// is computed. The engine never changes a file.
//
// Within a length, the first block of every file (4 KiB, the whole file when
// shorter) is read first; a file whose first block no other file of its
// length shares is read no further. Files that share length and first block
// are then read side by side from their start, each against the first of
// them in path order, in 64 KiB reads: a file stops at the first read that
// differs, and the files that differed at the same place with the same bytes
// go on among themselves from there. Nothing is mapped or held beyond the
// reads in progress.
//
// Files are read by a pool of threads, either as many as asked or as many as
// the reads show to pay (see system/read_pacer.h). The phases are separate
// functions so that the scan worker and the benchmark runner drive the same
// code and can time each one.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/file_collector.h"
#include "system/read_pacer.h"

namespace brenvo::dupes {

// Files of one length as path texts (as the walk gave them), in path order.
struct SizeBucket {
    std::uint64_t size = 0;
    std::vector<std::string> paths;
};

// One group of identical files. `paths` are in path order; the first one is
// the copy to keep.
struct DuplicateGroup {
    std::uint64_t number = 0;  // 1-based
    std::uint64_t size = 0;
    std::vector<std::filesystem::path> paths;
};

// The size of every read of a file's content.
inline constexpr std::size_t kHashBufferSize = 65536;
inline constexpr const char* kNoRootText = "请至少选择一个有效的扫描位置";

// Component-by-component order, names compared by their bytes; a path that is
// a leading part of another comes first.
bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b);
// Phase 1: the folders that exist, each folder once, in the given order.
std::vector<std::filesystem::path> scan_roots(const std::vector<std::filesystem::path>& folders);

// The most threads that walk or read for one scan when it chooses their
// count itself: far more than the cores, since a device may serve that many
// reads in flight; the pacer takes no more of them than pay.
inline constexpr unsigned kMostThreads = 64;

// A walked file as the scan keeps it: the path as plain text, since a path
// object also keeps its split components, which cost several times the text.
struct WalkedFile {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Phase 2: every regular file below the roots, each file once (of two names
// of one file, the first in path order). Reports (i, n, root) before and
// (i + 1, n, root) after root i, on the calling thread. Each root is walked
// by `threads` threads (0: as many as the walk shows to pay, up to
// kMostThreads) where it is large enough to pay for more than one (see
// walk_directory_shared); is_cancelled is
// asked from each of them. The files of one root come in no fixed order.
// Nullopt when cancelled. `walkers`, when given, receives the counts of
// walking threads chosen, over all roots.
std::optional<std::vector<WalkedFile>> collect_files(const std::vector<std::filesystem::path>& roots,
                                                     const ScanHooks& hooks, unsigned threads = 0,
                                                     std::vector<ThreadChoice>* walkers = nullptr);

// Phase 3: lengths shared by at least two files, by length ascending (so
// also by their first path, lengths being unique); each path list in path
// order. Only those lists are put in path order.
std::vector<SizeBucket> size_candidates(std::vector<WalkedFile> files);

// Where each path of a group is listed: indices into `paths`, by the text
// (path_text) of the whole path in byte order (which differs from path order when a
// name is a leading part of another: `A/x` keeps, `A-B/y` is listed first).
std::vector<std::size_t> listing_order(const DuplicateGroup& group);

// What the content phase did, for the benchmark.
struct ContentStats {
    std::uint64_t first_files = 0, first_bytes = 0;        // first blocks read
    std::uint64_t compared_files = 0, compared_bytes = 0;  // read side by side (files: at least once)
    double first_ms = 0;  // from the start until the last first block was read
    double total_ms = 0;
    unsigned most_readers = 0;          // the most threads allowed to read at one time
    std::vector<ThreadChoice> readers;  // every change of the readers allowed
};

// Phase 4 + 5: decide every candidate, read from `roots` (those its files
// were walked from: a file too deep to open by its path is opened from the
// innermost of them, as the walk reached it), with `threads` threads (the calling one
// among them; 0: as many as the reads show to pay, up to kMostThreads), then
// number the groups by length ascending, then first path. After
// (0, total, "正在校验文件内容...") each file is reported once, as (k, total,
// path), when it is decided: alone after its first block, grouped, alone, or
// skipped; k counts 1..total. Reports and the hooks' progress run on the
// calling thread only; is_cancelled is asked from every reading thread.
// Nullopt when cancelled; no thread outlives the call.
std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const std::vector<std::filesystem::path>& roots,
                                                          const ScanHooks& hooks, unsigned threads = 0,
                                                          ContentStats* stats = nullptr);

// The whole scan as the worker runs it: an error text ("请至少选择一个有效的扫描位置",
// "扫描已取消") or the groups.
struct ScanOutcome {
    std::vector<DuplicateGroup> groups;
    std::optional<std::string> error;
};
// `threads` 0: as hash_and_group decides.
ScanOutcome find_duplicates(const std::vector<std::filesystem::path>& folders, const ScanHooks& hooks,
                            unsigned threads = 0);

// Seam for tests: asked before every open of a file to read and before every
// read (with the offset the read starts at); true makes that step fail, as a
// file held open exclusively by another process or an unreadable one does.
// Asked from the reading threads, one call at a time.
enum class HashStep { Open, Read };
using HashFaultHook = std::function<bool(const std::filesystem::path&, HashStep, std::uint64_t offset)>;
void set_hash_fault_for_testing(HashFaultHook hook);  // empty restores normal reads

// Seam for tests: a run of the pool starts one thread beyond the calling one
// per this many bytes of work it has (an open counts as 16 KiB; 0 restores
// the default of 4 MiB), so that small fixtures can still be read by every
// thread asked for.
void set_bytes_per_hash_thread_for_testing(std::uint64_t bytes);

}  // namespace brenvo::dupes
