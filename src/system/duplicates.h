#pragma once
// The duplicate engine: files of equal length are read and hashed (SHA-256 of
// the whole content through one reused 64 KiB buffer); files of equal length
// and equal digest form a group. The engine never changes a file.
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

namespace brenvo::dupes {

// One regular file found by the walk.
struct FileRecord {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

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

// (done, total, message); the message is the file or root as displayed.
using ProgressFn = std::function<void(std::uint64_t, std::uint64_t, const std::string&)>;

struct ScanHooks {
    // Asked between walk entries, before every file and before every read;
    // true stops the scan. Empty: never cancelled.
    std::function<bool()> is_cancelled;
    ProgressFn progress;  // may be empty

    bool cancelled() const { return is_cancelled && is_cancelled(); }
    void report(std::uint64_t done, std::uint64_t total, const std::string& message) const {
        if (progress) progress(done, total, message);
    }
    static std::function<bool()> flag(const std::atomic<bool>& f) {
        return [&f] { return f.load(std::memory_order_relaxed); };
    }
};

inline constexpr std::size_t kHashBufferSize = 65536;
inline constexpr const char* kCancelledText = "扫描已取消";
inline constexpr const char* kNoRootText = "请至少选择一个有效的扫描位置";

// Path text converted lossily: invalid UTF-8 becomes U+FFFD, nothing else changes.
std::string lossy_text(const std::filesystem::path& p);
// The last component as text; empty when it is not valid UTF-8.
std::string file_name_text(const std::filesystem::path& p);
// Component-by-component order, names compared by their bytes; a path that is
// a leading part of another comes first.
bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b);
// Equal component by component (a trailing separator or a doubled one does not count).
bool path_components_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// Identity of a file or folder for "was this seen already". On this system
// that is the device and inode, so two names of one file (a hard link, a
// folder reached again through a link) are one, while `Photos` and `photos`
// stay two; a Windows build uses the lower-cased path text.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string key;  // used where device and inode are not available
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const FileRecord& r);

// Phase 1: the folders that exist, each folder once, in the given order.
std::vector<std::filesystem::path> scan_roots(const std::vector<std::filesystem::path>& folders);

// Phase 2: every regular file below the roots, each file once. Reports
// (i, n, root) before and (i + 1, n, root) after root i. Nullopt when cancelled.
std::optional<std::vector<FileRecord>> collect_files(const std::vector<std::filesystem::path>& roots,
                                                     const ScanHooks& hooks);

// Adds one walked file unless its identity was seen; of two names of one file
// the first in path order stays, so the result does not depend on the order
// the file system lists folders in.
class FileCollector {
public:
    void add(FileRecord r);
    std::vector<FileRecord> take();

private:
    // Names of one file are merged in take(): one sort then, instead of a
    // hash-table insertion per walked file.
    std::vector<FileRecord> files_;
};

// Phase 3: lengths shared by at least two files, by length ascending, then
// by their first path in path order; each path list in path order.
std::vector<SizeBucket> size_candidates(std::vector<FileRecord> files);

enum class HashStatus { Hashed, Skipped, Cancelled };

// Hashes one file through `buffer` (kHashBufferSize bytes). Only a regular
// file is read (a FIFO or device is skipped, never waited on); a file whose
// content length no longer equals `expected_size` changed during the scan and
// is skipped too.
// `sha` is reused from file to file; it is left fresh whatever the outcome.
HashStatus hash_file(const std::filesystem::path& path, std::uint64_t expected_size, char* buffer,
                     Sha256& sha, const ScanHooks& hooks, std::string& digest_hex);

// Where each path of a group is listed: indices into `paths`, by the lossy
// text of the whole path in byte order (which differs from path order when a
// name is a leading part of another: `A/x` keeps, `A-B/y` is listed first).
std::vector<std::size_t> listing_order(const DuplicateGroup& group);

// Phase 4 + 5: hash every candidate (reporting (k, total, path) after each
// file, after (0, total, "正在校验文件内容...")), then number the groups.
// Nullopt when cancelled.
std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const ScanHooks& hooks);

// The whole scan as the worker runs it: an error text ("请至少选择一个有效的扫描位置",
// "扫描已取消") or the groups.
struct ScanOutcome {
    std::vector<DuplicateGroup> groups;
    std::optional<std::string> error;
};
ScanOutcome find_duplicates(const std::vector<std::filesystem::path>& folders, const ScanHooks& hooks);

// Seam for tests: makes opening or reading a file fail, as a file held open
// exclusively by another process or an unreadable one does.
enum class HashFault { None, OpenFails, ReadFails };
using HashFaultHook = std::function<HashFault(const std::filesystem::path&)>;
void set_hash_fault_for_testing(HashFaultHook hook);  // empty restores normal reads

}  // namespace brenvo::dupes
