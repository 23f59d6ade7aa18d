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

// Phase 2: every regular file below the roots, each file once. Reports
// (i, n, root) before and (i + 1, n, root) after root i. Nullopt when cancelled.
std::optional<std::vector<FileRecord>> collect_files(const std::vector<std::filesystem::path>& roots,
                                                     const ScanHooks& hooks);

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

// Where each path of a group is listed: indices into `paths`, by the text
// (path_text) of the whole path in byte order (which differs from path order when a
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
