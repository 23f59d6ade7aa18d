#include "system/duplicates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>

#include "core/path_util.h"
#include "platform/sha256.h"
#include "system/dir_walker.h"

namespace brenvo::dupes {

namespace {

std::mutex g_fault_mutex;
HashFaultHook g_fault_hook;

HashFault injected_fault(const std::filesystem::path& p) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    return g_fault_hook ? g_fault_hook(p) : HashFault::None;
}

// Compares two POSIX path texts component by component, skipping empty
// components, without building path objects (sorting many paths is hot).
int compare_posix_components(std::string_view a, std::string_view b) {
    const bool ra = !a.empty() && a.front() == '/';
    const bool rb = !b.empty() && b.front() == '/';
    if (ra != rb) return ra ? 1 : -1;
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == '/') ++i;
        while (j < b.size() && b[j] == '/') ++j;
        const bool ea = i == a.size(), eb = j == b.size();
        if (ea || eb) return ea && eb ? 0 : (ea ? -1 : 1);
        std::size_t ie = a.find('/', i), je = b.find('/', j);
        if (ie == std::string_view::npos) ie = a.size();
        if (je == std::string_view::npos) je = b.size();
        const int c = a.substr(i, ie - i).compare(b.substr(j, je - j));
        if (c != 0) return c;
        i = ie;
        j = je;
    }
}

}  // namespace

bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b) {
    return compare_posix_components(a.native(), b.native()) < 0;
}

std::vector<std::filesystem::path> scan_roots(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> roots;
    std::vector<FileIdentity> seen;
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        FileRecord r{folder, 0, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        const FileIdentity id = identity_of(r);
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        roots.push_back(folder);
    }
    return roots;
}

std::optional<std::vector<FileRecord>> collect_files(const std::vector<std::filesystem::path>& roots,
                                                     const ScanHooks& hooks) {
    FileCollector collector;
    const std::uint64_t n = roots.size();
    WalkOptions options;
    options.stat_files = true;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (hooks.cancelled()) return std::nullopt;
        const std::string shown = path_text(roots[i]);
        hooks.report(i, n, shown);
        const WalkStatus status = walk_directory(roots[i], options, [&](const WalkEntry& e) {
            if (hooks.cancelled()) return WalkAction::Stop;
            // Only regular files: a FIFO or device would hang the read, links
            // are never followed below a root.
            if (e.kind == WalkKind::Regular && e.stat_ok)
                collector.add(FileRecord{e.path, e.size, e.device, e.inode});
            return WalkAction::Continue;
        });
        if (status == WalkStatus::Stopped || hooks.cancelled()) return std::nullopt;
        hooks.report(i + 1, n, shown);
    }
    return collector.take();
}

std::vector<SizeBucket> size_candidates(std::vector<FileRecord> files) {
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::vector<SizeBucket> buckets;
    index.reserve(files.size());
    for (auto& f : files) {
        auto [it, inserted] = index.try_emplace(f.size, buckets.size());
        if (inserted) buckets.push_back(SizeBucket{f.size, {}});
        buckets[it->second].paths.push_back(std::move(f.path));
    }
    std::vector<SizeBucket> out;
    for (auto& b : buckets) {
        if (b.paths.size() < 2) continue;
        std::stable_sort(b.paths.begin(), b.paths.end(), path_order_less);
        out.push_back(std::move(b));
    }
    std::stable_sort(out.begin(), out.end(), [](const SizeBucket& x, const SizeBucket& y) {
        if (x.size != y.size) return x.size < y.size;
        return path_order_less(x.paths.front(), y.paths.front());
    });
    return out;
}

HashStatus hash_file(const std::filesystem::path& path, std::uint64_t expected_size, char* buffer,
                     Sha256& sha, const ScanHooks& hooks, std::string& digest_hex) {
    const HashFault fault = injected_fault(path);
    if (fault == HashFault::OpenFails) return HashStatus::Skipped;
    // O_NONBLOCK keeps a FIFO that replaced the file from blocking the open;
    // O_NOFOLLOW refuses a link that replaced it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return HashStatus::Skipped;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HashStatus::Skipped;
    }
    // Worth a call only when the file needs more than one read.
    if (static_cast<std::uint64_t>(st.st_size) > kHashBufferSize)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    sha.reset();
    std::uint64_t total = 0;
    for (bool first = true;; first = false) {
        if (hooks.cancelled()) {
            ::close(fd);
            sha.reset();
            return HashStatus::Cancelled;
        }
        if (fault == HashFault::ReadFails && !first) {
            ::close(fd);
            sha.reset();
            return HashStatus::Skipped;
        }
        ssize_t got = ::read(fd, buffer, kHashBufferSize);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            sha.reset();
            return HashStatus::Skipped;
        }
        if (got == 0) break;
        sha.update(buffer, static_cast<std::size_t>(got));
        total += static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    const Sha256Digest digest = sha.finish();
    if (total != expected_size) return HashStatus::Skipped;
    digest_hex = sha256_hex(digest);
    return HashStatus::Hashed;
}

std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const ScanHooks& hooks) {
    std::uint64_t total = 0;
    for (const auto& b : candidates) total += b.paths.size();
    hooks.report(0, total, "正在校验文件内容...");

    std::vector<char> buffer(kHashBufferSize);
    Sha256 sha;
    std::vector<DuplicateGroup> groups;
    std::uint64_t k = 0;
    std::string digest;
    for (const auto& bucket : candidates) {
        // Digests of this length only: a content bucket never spans two lengths.
        std::vector<DuplicateGroup> local;
        std::unordered_map<std::string, std::size_t> by_digest;
        for (const auto& p : bucket.paths) {
            if (hooks.cancelled()) return std::nullopt;
            const HashStatus st = hash_file(p, bucket.size, buffer.data(), sha, hooks, digest);
            if (st == HashStatus::Cancelled) return std::nullopt;
            if (st == HashStatus::Hashed) {
                auto [it, inserted] = by_digest.try_emplace(digest, local.size());
                if (inserted) local.push_back(DuplicateGroup{0, bucket.size, digest, {}});
                local[it->second].paths.push_back(p);
            }
            ++k;
            if (hooks.progress) hooks.progress(k, total, path_text(p));
        }
        for (auto& g : local)
            if (g.paths.size() >= 2) groups.push_back(std::move(g));
    }
    if (hooks.cancelled()) return std::nullopt;

    // Paths were added in path order already, so every group is in path order.
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& x, const DuplicateGroup& y) {
        if (x.size != y.size) return x.size < y.size;
        return path_order_less(x.paths.front(), y.paths.front());
    });
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i].number = i + 1;
    return groups;
}

std::vector<std::size_t> listing_order(const DuplicateGroup& group) {
    std::vector<std::string> texts;
    texts.reserve(group.paths.size());
    for (const auto& p : group.paths) texts.push_back(path_text(p));
    std::vector<std::size_t> order(group.paths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
    return order;
}

ScanOutcome find_duplicates(const std::vector<std::filesystem::path>& folders, const ScanHooks& hooks) {
    ScanOutcome out;
    const auto roots = scan_roots(folders);
    if (roots.empty()) {
        out.error = kNoRootText;
        return out;
    }
    hooks.report(0, roots.size(), "正在准备重复文件扫描...");
    auto files = collect_files(roots, hooks);
    if (!files) {
        out.error = std::string(kScanCancelledText);
        return out;
    }
    const auto candidates = size_candidates(std::move(*files));
    auto groups = hash_and_group(candidates, hooks);
    if (!groups) {
        out.error = std::string(kScanCancelledText);
        return out;
    }
    std::uint64_t total = 0;
    for (const auto& b : candidates) total += b.paths.size();
    hooks.report(total, total, "正在汇总重复文件扫描结果...");
    out.groups = std::move(*groups);
    return out;
}

void set_hash_fault_for_testing(HashFaultHook hook) {
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    g_fault_hook = std::move(hook);
}

}  // namespace brenvo::dupes
