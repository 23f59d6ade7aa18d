// The walk and the size groups: the roots that exist, every regular file
// below them once, and the lengths at least two of them share, each list in
// path order.
#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "core/path_util.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "system/dir_walker.h"
#include "system/duplicate_scan.h"
#include "system/read_pacer.h"

namespace brenvo::dupes {

namespace {

// Compares two path texts component by component, skipping empty
// components, without building path objects.
int compare_path_components(std::string_view a, std::string_view b) {
    const bool ra = !a.empty() && is_path_separator(a.front());
    const bool rb = !b.empty() && is_path_separator(b.front());
    if (ra != rb) return ra ? 1 : -1;
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && is_path_separator(a[i])) ++i;
        while (j < b.size() && is_path_separator(b[j])) ++j;
        const bool ea = i == a.size(), eb = j == b.size();
        if (ea || eb) return ea && eb ? 0 : (ea ? -1 : 1);
        std::size_t ie = a.find_first_of(kPathSeparators, i), je = b.find_first_of(kPathSeparators, j);
        if (ie == std::string_view::npos) ie = a.size();
        if (je == std::string_view::npos) je = b.size();
        const int c = a.substr(i, ie - i).compare(b.substr(j, je - j));
        if (c != 0) return c;
        i = ie;
        j = je;
    }
}

// The same order, decided at the first byte the texts differ in wherever
// that byte tells (sorting many paths is hot): two bytes of names compare as
// bytes, and a name that ends where the other goes on comes first. Doubled
// or trailing separators and a root against no root take the long way.
// Where two texts first differ (the shorter one's length when one leads the
// other), eight bytes at a time: paths of one folder share a long start.
std::size_t first_difference(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y) return i + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
        }
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

int compare_path_text(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const std::size_t i = first_difference(a, b);
    if (i == n) {
        if (a.size() == b.size()) return 0;
        const std::string_view rest = (a.size() > n ? a : b).substr(n);
        if (i == 0 || rest.find_first_not_of(kPathSeparators) == std::string_view::npos)
            return compare_path_components(a, b);
        return a.size() < b.size() ? -1 : 1;
    }
    const bool sa = is_path_separator(a[i]), sb = is_path_separator(b[i]);
    if (!sa && !sb) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    if (sa != sb && i > 0 && !is_path_separator(a[i - 1])) return sa ? -1 : 1;
    return compare_path_components(a, b);
}

}  // namespace

bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
    return compare_path_text(path_to_utf8(a), path_to_utf8(b)) < 0;
#else
    return compare_path_text(a.native(), b.native()) < 0;
#endif
}

std::vector<std::filesystem::path> scan_roots(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> roots;
    std::vector<FileIdentity> seen;
    for (const auto& folder : folders) {
        if (folder.empty()) continue;
        const fs::InfoResult info = fs::file_info(folder, true);
        if (info.error || info.info.kind != fs::FileKind::Directory) continue;
        FileRecord r{folder, 0, info.info.device, info.info.inode};
        const FileIdentity id = identity_of(r);
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        roots.push_back(folder);
    }
    return roots;
}

std::optional<std::vector<WalkedFile>> collect_files(const std::vector<std::filesystem::path>& roots,
                                                     const ScanHooks& hooks, unsigned threads,
                                                     std::vector<ThreadChoice>* walkers_chosen) {
    const unsigned walkers = threads == 0 ? kMostThreads : threads;
    if (walkers_chosen) walkers_chosen->clear();
    // Left to the scan, the walking threads are paced as its readers are: a
    // cold tree's folders are reads from the device, a cached one's the
    // processor's work. One pacer for all roots, so a second root starts
    // where the first left off.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    std::optional<ReadPacer> pacer;
    WalkPace pace;
    if (threads == 0) {
        pace = [&](std::uint64_t entries, unsigned walking) {
            const auto now = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
            const unsigned before = pacer ? pacer->allowed() : 0;
            if (!pacer)
                pacer.emplace(kMostThreads, std::max(1u, std::thread::hardware_concurrency()), now,
                              ReadPacer::Begin::AtCached);
            ReadTally t;
            t.work = entries;
            t.reads = static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, UINT32_MAX));
            const unsigned allowed = pacer->observe(t, now, walking);
            if (walkers_chosen && allowed != before)
                walkers_chosen->push_back(ThreadChoice{static_cast<double>(now) / 1e6, allowed});
            return allowed;
        };
    } else if (walkers_chosen) {
        walkers_chosen->assign(1, ThreadChoice{0, walkers});
    }
    std::vector<WalkedFile> files;
    // Each walking thread keeps what it finds apart; a root's files are then
    // appended thread by thread. Nothing below depends on the order within a
    // root: names of one file and each length's files are put in path order,
    // and two names of one root are never equal in that order.
    std::vector<std::vector<WalkedFile>> found(walkers);
    const std::uint64_t n = roots.size();
    WalkOptions options;
    options.stat_files = true;
    options.fill_path = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (hooks.cancelled()) return std::nullopt;
        const std::string shown = path_text(roots[i]);
        hooks.report(i, n, shown);
        const WalkStatus status = walk_directory_shared(
            roots[i], options, walkers,
            [&](const WalkEntry& e, unsigned worker) {
                if (hooks.cancelled()) return WalkAction::Stop;
                // Only regular files: a FIFO or device would hang the read, links
                // are never followed below a root.
                if (e.kind == WalkKind::Regular && e.stat_ok)
                    found[worker].push_back(WalkedFile{std::string(e.path_text), e.size, e.device, e.inode});
                return WalkAction::Continue;
            },
            nullptr, pace);
        if (status == WalkStatus::Stopped || hooks.cancelled()) return std::nullopt;
        for (auto& part : found) {
            if (files.empty()) {
                files = std::move(part);
            } else {
                files.insert(files.end(), std::make_move_iterator(part.begin()),
                             std::make_move_iterator(part.end()));
            }
            part = {};
        }
        hooks.report(i + 1, n, shown);
    }
    // Names of one file (a hard link, a folder reached twice): the first in
    // path order stays. One sort by identity instead of a lookup per file.
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const WalkedFile &a = files[x], &b = files[y];
        if (a.device != b.device) return a.device < b.device;
        if (a.inode != b.inode) return a.inode < b.inode;
        const int c = compare_path_text(a.path, b.path);
        return c != 0 ? c < 0 : x < y;
    });
    std::vector<bool> drop(files.size(), false);
    for (std::size_t i = 1; i < order.size(); ++i) {
        const WalkedFile &prev = files[order[i - 1]], &cur = files[order[i]];
        if (prev.device == cur.device && prev.inode == cur.inode) drop[order[i]] = true;
    }
    order = {};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (drop[i]) continue;
        if (kept != i) files[kept] = std::move(files[i]);  // a string moved onto itself empties
        ++kept;
    }
    files.resize(kept);
    return files;
}

std::vector<SizeBucket> size_candidates(std::vector<WalkedFile> files) {
    // By length alone first, which compares integers: most lengths occur
    // once, and only the lists that remain are put in path order (ties in
    // walk order, as a stable sort would leave them).
    std::vector<std::pair<std::uint64_t, std::size_t>> by_size(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) by_size[i] = {files[i].size, i};
    std::sort(by_size.begin(), by_size.end());
    std::vector<SizeBucket> out;
    std::vector<std::size_t> run;
    for (std::size_t i = 0; i < by_size.size();) {
        std::size_t j = i + 1;
        while (j < by_size.size() && by_size[j].first == by_size[i].first) ++j;
        if (j - i >= 2) {
            run.clear();
            for (std::size_t k = i; k < j; ++k) run.push_back(by_size[k].second);
            std::sort(run.begin(), run.end(), [&](std::size_t x, std::size_t y) {
                const int c = compare_path_text(files[x].path, files[y].path);
                return c != 0 ? c < 0 : x < y;
            });
            SizeBucket bucket{by_size[i].first, {}};
            bucket.paths.reserve(run.size());
            for (std::size_t x : run) bucket.paths.push_back(std::move(files[x].path));
            out.push_back(std::move(bucket));
        }
        i = j;
    }
    return out;
}
}  // namespace brenvo::dupes
