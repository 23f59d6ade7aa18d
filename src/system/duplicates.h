#pragma once
// The duplicate engine: files of equal length are read and hashed (SHA-256 of
// the whole content through a reused 64 KiB buffer); files of equal length
// and equal digest form a group. The engine never changes a file.
//
// Within a length, every file's first block goes through the digest first and
// the running state is kept; a file whose first block no other file shares
// cannot equal any of them and is read no further, the others go on hashing
// from the kept state. So each byte is still read once and in order, and a
// group's digest is the SHA-256 of the whole content. Files are hashed by a
// small pool of threads, one file per thread at a time.
//
// The phases are separate functions so that the scan worker and the
// benchmark runner drive the same code and can time each one.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sha256.h"
#include "system/file_collector.h"

namespace brenvo::dupes {

// Files of one length, in path order.
struct SizeBucket {
    std::uint64_t size = 0;
    std::vector<std::filesystem::path> paths;
};

// One group of identical files. `paths` are in path order; the first one is
// the copy to keep.
struct DuplicateGroup {
    std::uint64_t number = 0;  // 1-based
    std::uint64_t size = 0;
    std::string digest_hex;
    std::vector<std::filesystem::path> paths;
};

inline constexpr std::size_t kHashBufferSize = 65536;
inline constexpr const char* kNoRootText = "请至少选择一个有效的扫描位置";

// Component-by-component order, names compared by their bytes; a path that is
// a leading part of another comes first.
bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b);
// Phase 1: the folders that exist, each folder once, in the given order.
std::vector<std::filesystem::path> scan_roots(const std::vector<std::filesystem::path>& folders);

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
// (i + 1, n, root) after root i. Nullopt when cancelled.
std::optional<std::vector<WalkedFile>> collect_files(const std::vector<std::filesystem::path>& roots,
                                                     const ScanHooks& hooks);

// Phase 3: lengths shared by at least two files, by length ascending, then
// by their first path in path order; each path list in path order.
std::vector<SizeBucket> size_candidates(std::vector<WalkedFile> files);

enum class HashStatus { Hashed, Skipped, Cancelled };

// Hashes one whole file through `buffer` (kHashBufferSize bytes). Only a regular
// file is read (a FIFO or device is skipped, never waited on); a file whose
// content length no longer equals `expected_size` changed during the scan and
// is skipped too.
// `sha` is reused from file to file; it is left fresh whatever the outcome.
HashStatus hash_file(const std::filesystem::path& path, std::uint64_t expected_size, char* buffer,
                     Sha256& sha, const ScanHooks& hooks, std::string& digest_hex);

// Where each path of a group is listed: indices into `paths`, by the text
// (path_text) of the whole path in byte order (which differs from path order when a
// name is a leading part of another: `A/x` keeps, `A-B/y` is listed first).
std::vector<std::size_t> listing_order(const DuplicateGroup& group);

// How many threads hash files for a scan of `roots`: one per core up to
// kMaxHashThreads, and one when a root lies on a rotational disk.
inline constexpr unsigned kMaxHashThreads = 8;
unsigned hash_threads_for(const std::vector<std::filesystem::path>& roots);

// Phase 4 + 5: decide every candidate with `threads` threads (the calling one
// among them), then number the groups. After (0, total, "正在校验文件内容...")
// each file is reported once, as (k, total, path), when it is decided: dropped
// after its first block, hashed, or skipped; k counts 1..total. Reports and
// the hooks' progress run on the calling thread only; is_cancelled is asked
// from every hashing thread. Nullopt when cancelled; no thread outlives the call.
std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const ScanHooks& hooks, unsigned threads = 1);

// The whole scan as the worker runs it: an error text ("请至少选择一个有效的扫描位置",
// "扫描已取消") or the groups.
struct ScanOutcome {
    std::vector<DuplicateGroup> groups;
    std::optional<std::string> error;
};
// `threads` 0: hash_threads_for(the roots).
ScanOutcome find_duplicates(const std::vector<std::filesystem::path>& folders, const ScanHooks& hooks,
                            unsigned threads = 0);

// Seam for tests: asked before every open of a file to hash and before every
// read (with the offset the read starts at); true makes that step fail, as a
// file held open exclusively by another process or an unreadable one does.
// Asked from the hashing threads, one call at a time.
enum class HashStep { Open, Read };
using HashFaultHook = std::function<bool(const std::filesystem::path&, HashStep, std::uint64_t offset)>;
void set_hash_fault_for_testing(HashFaultHook hook);  // empty restores normal reads

// Seam for tests: a run of the pool starts one thread beyond the calling one
// per this many bytes it has to read (0 restores the default of 4 MiB), so
// that small fixtures can still be hashed by every thread asked for.
void set_bytes_per_hash_thread_for_testing(std::uint64_t bytes);

}  // namespace brenvo::dupes
