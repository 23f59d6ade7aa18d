#include "system/duplicate_scan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/unicode.h"
#include "core/path_util.h"
#include "platform/fs.h"
#include "platform/sequential_file.h"
#include "platform/utf8_path.h"
#include "system/dir_walker.h"
#include "system/read_pacer.h"

namespace brenvo::dupes {

namespace {

std::mutex g_fault_mutex;
HashFaultHook g_fault_hook;
std::atomic<bool> g_fault_set{false};  // spares every read the lock

bool injected_fault(const std::string& path_text, HashStep step, std::uint64_t offset) {
    if (!g_fault_set.load(std::memory_order_acquire)) return false;
    const std::filesystem::path p = path_from_utf8(std::string_view(path_text));
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    return g_fault_hook && g_fault_hook(p, step, offset);
}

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
                                                     const ScanHooks& hooks, unsigned threads) {
    const unsigned walkers =
        threads == 0 ? std::clamp(std::thread::hardware_concurrency(), 1u, kMaxHashThreads) : threads;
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
        const WalkStatus status =
            walk_directory_shared(roots[i], options, walkers, [&](const WalkEntry& e, unsigned worker) {
                if (hooks.cancelled()) return WalkAction::Stop;
                // Only regular files: a FIFO or device would hang the read, links
                // are never followed below a root.
                if (e.kind == WalkKind::Regular && e.stat_ok)
                    found[worker].push_back(WalkedFile{std::string(e.path_text), e.size, e.device, e.inode});
                return WalkAction::Continue;
            });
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

namespace {

// ---- Reading

// What the first pass reads of every file. Files of one length that differ
// mostly differ early, so a small block tells most of them apart.
constexpr std::uint64_t kHeadSize = 4096;
constexpr std::uint64_t kPiece = kHashBufferSize;
// Files are compared this many bytes at a time before those that still agree
// are looked at again, in ranges that threads share. A range of the first
// file is held while the others are read against it; it stays small, since
// every reading thread keeps one (and glibc leaves what a thread's heap
// grew to resident, whatever malloc_trim is asked).
constexpr std::uint64_t kRoundSize = 8ull << 20;
constexpr std::uint64_t kRangeSize = 1ull << 20;
constexpr std::size_t kMembersPerJob = 16;
constexpr std::size_t kHeadsPerJob = 16;

// Starting a thread costs about as much as reading a few MiB from the cache;
// a run takes one more thread per this much work.
constexpr std::uint64_t kBytesPerExtraThread = 4ull << 20;
std::atomic<std::uint64_t> g_bytes_per_extra_thread{kBytesPerExtraThread};

// A 64-bit digest of a few bytes (the xxHash64 construction), to sort reads
// into those that may be equal. It only ever tells bytes apart: reads with
// equal digests are compared byte for byte before they count as equal.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                        kP4 = 0x85EBCA77C2B2AE63ull, kP5 = 0x27D4EB2F165667C5ull;
inline std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
inline std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint64_t mix(std::uint64_t acc, std::uint64_t in) {
    return rotl(acc + in * kP2, 31) * kP1;
}
std::uint64_t bytes_digest(const char* p, std::size_t n) {
    const char* const end = p + n;
    std::uint64_t h;
    if (n >= 32) {
        std::uint64_t v1 = kP1 + kP2, v2 = kP2, v3 = 0, v4 = 0 - kP1;
        for (; p + 32 <= end; p += 32) {
            v1 = mix(v1, load64(p));
            v2 = mix(v2, load64(p + 8));
            v3 = mix(v3, load64(p + 16));
            v4 = mix(v4, load64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        for (std::uint64_t v : {v1, v2, v3, v4}) h = (h ^ mix(0, v)) * kP1 + kP4;
    } else {
        h = kP5;
    }
    h += n;
    for (; p + 8 <= end; p += 8) h = rotl(h ^ mix(0, load64(p)), 27) * kP1 + kP4;
    if (p + 4 <= end) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        h = rotl(h ^ (std::uint64_t{v} * kP1), 23) * kP2 + kP3;
        p += 4;
    }
    for (; p < end; ++p) h = rotl(h ^ (static_cast<unsigned char>(*p) * kP5), 11) * kP1;
    h ^= h >> 33;
    h *= kP2;
    h ^= h >> 29;
    h *= kP3;
    return h ^ (h >> 32);
}

// Files kept open between the passes, so that a file deleted or replaced
// meanwhile reads on as it was, and is not opened twice. Where descriptors
// are limited (Linux) only a few are kept: beyond its first 64 descriptors
// the process's table grows, and in a process with threads every growth
// waits for the kernel's readers to move on (an RCU grace period), which cost
// a fresh process 60 ms when 1,024 were kept, ten times what reading the
// first blocks of 6,000 files takes. Windows handles cost nothing like that,
// and opening a file there costs more.
constexpr std::uint64_t kKeptWithLimit = 24;
class OpenBudget {
public:
    OpenBudget() {
        const std::optional<std::uint64_t> limit = fs::open_file_limit();
        left_.store(limit ? static_cast<long>(std::min<std::uint64_t>(*limit / 4, kKeptWithLimit)) : 1024L);
    }
    bool take() {
        if (left_.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
        left_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    void give_back() { left_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<long> left_{0};
};

// One candidate file.
struct Slot {
    const std::string* path = nullptr;
    std::uint64_t size = 0;
    std::uint64_t head = 0;  // digest of the first block
    // Open while the budget allows from the first pass on; closed, it keeps
    // the stamp of the first open, which a later open must match.
    fs::SequentialFile file;
    std::uint32_t group = 0;  // its length's
    bool head_read = false;
    bool compared = false;
    bool decided = false;
};

// What another reading thread has read so far, as it reads: the pacer's
// spells are a few ms, and one job's files from a cold disk take longer than
// that, so what a thread counts only at the end of its job would fall into a
// later spell than the one it was read in.
struct alignas(64) ShownTally {
    std::atomic<std::uint64_t> work{0};
    std::atomic<std::uint32_t> reads{0}, from_memory{0}, from_device{0};
    void show(const ReadTally& t) {
        work.store(t.work, std::memory_order_relaxed);
        reads.store(t.reads, std::memory_order_relaxed);
        from_memory.store(t.from_memory, std::memory_order_relaxed);
        from_device.store(t.from_device, std::memory_order_relaxed);
    }
    ReadTally seen() const {
        ReadTally t;
        t.work = work.load(std::memory_order_relaxed);
        t.reads = reads.load(std::memory_order_relaxed);
        t.from_memory = from_memory.load(std::memory_order_relaxed);
        t.from_device = from_device.load(std::memory_order_relaxed);
        return t;
    }
};

// What one reading thread counts and reads into.
struct Reader {
    std::vector<char> lead;                               // the bytes of the first file of a range
    std::vector<char> piece = std::vector<char>(kPiece);  // one read of another file
    ReadTally tally;              // the calling thread's since the pacer last looked; another's in all
    ShownTally* shown = nullptr;  // another thread's, where the pacer reads it
    std::function<void()> between_reads;  // the calling thread's own chores
};

enum class ReadEnd { Done, Failed, Cancelled };

void count_read(Reader& r, fs::ReadSource source) {
    ++r.tally.reads;
    if (source == fs::ReadSource::Memory) ++r.tally.from_memory;
    if (source == fs::ReadSource::Device) ++r.tally.from_device;
    if (r.shown != nullptr) r.shown->show(r.tally);
}

// Reads `size` bytes at `offset` of `f` into `into`, in reads of at most one
// piece, each after asking for cancellation and for an injected fault; the
// end of the file before `size` bytes is a failure (the file changed).
ReadEnd read_exactly(const Slot& slot, const fs::SequentialFile& f, char* into, std::uint64_t size,
                     std::uint64_t offset, Reader& r, const ScanHooks& hooks) {
    std::uint64_t done = 0;
    do {
        if (r.between_reads) r.between_reads();
        if (hooks.cancelled()) return ReadEnd::Cancelled;
        if (injected_fault(*slot.path, HashStep::Read, offset + done)) return ReadEnd::Failed;
        fs::ReadSource source = fs::ReadSource::Unknown;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kPiece));
        const std::int64_t got = f.read_at(into + done, want, offset + done, &source);
        if (got <= 0) return ReadEnd::Failed;
        done += static_cast<std::uint64_t>(got);
        r.tally.work += static_cast<std::uint64_t>(got);
        count_read(r, source);
    } while (done < size);
    return ReadEnd::Done;
}

// The read after the last byte must find the end: a file that grew since the
// walk is not the file that was measured.
ReadEnd read_end(const Slot& slot, const fs::SequentialFile& f, Reader& r, const ScanHooks& hooks) {
    if (r.between_reads) r.between_reads();
    if (hooks.cancelled()) return ReadEnd::Cancelled;
    if (injected_fault(*slot.path, HashStep::Read, slot.size)) return ReadEnd::Failed;
    char byte;
    fs::ReadSource source = fs::ReadSource::Unknown;
    const std::int64_t got = f.read_at(&byte, 1, slot.size, &source);
    count_read(r, source);
    return got == 0 ? ReadEnd::Done : ReadEnd::Failed;
}

// The roots the candidates were walked from, as the walk wrote them before
// each file's path.
struct WalkRoot {
    std::filesystem::path path;
    std::string text;  // no trailing separator
};

std::vector<WalkRoot> walk_roots(const std::vector<std::filesystem::path>& roots) {
    std::vector<WalkRoot> out;
    for (const auto& r : roots) {
        std::string text = path_to_system_text(r);
        while (text.size() > 1 && is_path_separator(text.back())) text.pop_back();
        out.push_back({r, std::move(text)});
    }
    return out;
}

// Opens a walked file by its path; a file deeper than a path the system takes
// in one call is opened as the walk reached it: from the innermost root that
// holds it, one folder at a time, never through a link below the root.
bool open_walked(const std::string& path, const std::vector<WalkRoot>& roots, fs::SequentialFile& f) {
    if (!fs::path_too_long_to_open(path)) return f.open(path);
    const WalkRoot* root = nullptr;
    for (const WalkRoot& r : roots) {
        const std::size_t n = r.text.size();
        const bool holds = path.size() > n + 1 && path.compare(0, n, r.text) == 0 &&
                           (is_path_separator(path[n]) || (n > 0 && is_path_separator(r.text.back())));
        if (holds && (root == nullptr || n > root->text.size())) root = &r;
    }
    if (root == nullptr) return false;
    std::string_view below = std::string_view(path).substr(root->text.size());
    while (!below.empty() && is_path_separator(below.front())) below.remove_prefix(1);
    const std::size_t last = below.find_last_of(kPathSeparators);
    const std::string_view name = last == std::string_view::npos ? below : below.substr(last + 1);
    const std::string_view folders =
        last == std::string_view::npos ? std::string_view() : below.substr(0, last);
    if (name.empty()) return false;
    const fs::RootedDir dir(root->path, path_from_utf8(folders));
    if (!dir.ok()) return false;
    return f.open(dir.entry(name).ref());
}

// Opens a slot's file again for the second pass; it must still be the file
// the first pass read.
bool reopen(const Slot& slot, const std::vector<WalkRoot>& roots, fs::SequentialFile& f, Reader& r) {
    if (injected_fault(*slot.path, HashStep::Open, 0) || !open_walked(*slot.path, roots, f)) return false;
    r.tally.work += kOpenWork;
    return f.stamp() == slot.file.stamp();
}

// ---- Work

// The first blocks of consecutive files, of one length or of several (most
// lengths are shared by two or three files: a job each would cost more to
// hand out than to read).
struct HeadJob {
    std::uint32_t first = 0, end = 0;
    bool cancelled = false;
};

// The files of a class that are to be compared with its first one, and how.
struct Diff {
    static constexpr std::uint64_t kSame = ~std::uint64_t{0};
    std::uint64_t at = kSame;  // offset of the first read that differs
    std::uint64_t digest = 0;  // of that read
    bool failed = false;
};

// Files of one length with equal bytes up to `offset`, in path order; the
// first is the one the others are compared with.
struct Class {
    std::vector<std::uint32_t> members;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;  // where the round in progress starts
    std::uint64_t round_end = 0;
    std::uint32_t jobs_left = 0;
    bool lead_failed = false;
    std::vector<Diff> diffs;  // per member, merged from the round's jobs
};

// A byte range of a class, for some of its members.
struct CompareJob {
    std::uint32_t cls = 0;
    const Class* of = nullptr;
    std::uint64_t lo = 0, hi = 0;
    std::uint32_t m0 = 0, m1 = 0;  // members [m0, m1), never the first
    std::vector<Diff> diffs;       // per member of the job
    bool lead_failed = false;
    bool cancelled = false;
};

// Work in a queue. Jobs stay where they were made (a vector made whole
// beforehand, deques that only grow), so threads may hold them while more
// are made.
struct JobRef {
    HeadJob* head = nullptr;
    CompareJob* compare = nullptr;
    bool cancelled() const { return compare != nullptr ? compare->cancelled : head->cancelled; }
};

using Clock = std::chrono::steady_clock;

std::uint64_t ns_since(Clock::time_point t0) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// The content phase: the calling thread reads too, hands out the work, and is
// the only one that reports and decides; the other threads only read.
class ContentEngine {
public:
    ContentEngine(const std::vector<SizeBucket>& candidates, const std::vector<std::filesystem::path>& roots,
                  const ScanHooks& hooks, unsigned threads)
        : roots_(walk_roots(roots)),
          hooks_(hooks),
          paced_(threads == 0),
          most_(threads == 0 ? std::clamp(std::thread::hardware_concurrency(), 1u, kMaxHashThreads)
                             : threads),
          t0_(Clock::now()),
          pacer_(most_, 0) {
        allowed_ = paced_ ? 1 : most_;
        std::size_t count = 0;
        for (const auto& b : candidates) count += b.paths.size();
        slots_.resize(count);
        std::size_t at = 0;
        for (const auto& b : candidates) {
            const auto group = static_cast<std::uint32_t>(groups_.size());
            groups_.push_back(
                Group{b.size, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(b.paths.size())});
            for (const auto& p : b.paths) {
                slots_[at].path = &p;
                slots_[at].size = b.size;
                slots_[at].group = group;
                work_ += kOpenWork + std::min(b.size, kHeadSize);
                ++at;
            }
        }
        for (std::size_t i = 0; i < count; i += kHeadsPerJob)
            heads_.push_back(HeadJob{static_cast<std::uint32_t>(i),
                                     static_cast<std::uint32_t>(std::min(count, i + kHeadsPerJob))});
        for (HeadJob& h : heads_) head_queue_.push_back(JobRef{&h, nullptr});
        total_ = count;
        heads_left_ = heads_.size();
    }

    ~ContentEngine() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        work_cv_.notify_all();
        for (auto& t : threads_) t.join();
    }
    ContentEngine(const ContentEngine&) = delete;
    ContentEngine& operator=(const ContentEngine&) = delete;

    std::optional<std::vector<DuplicateGroup>> run(ContentStats* stats);

private:
    struct Group {
        std::uint64_t size = 0;
        std::uint32_t first = 0;       // its slots run to the next group's first
        std::uint32_t heads_left = 0;  // files whose first block is still to be read
    };

    // ---- calling thread
    void drain();
    void finished(JobRef job);
    void classify(std::uint32_t group);
    std::uint32_t new_class(std::vector<std::uint32_t> members, std::uint64_t size, std::uint64_t offset);
    void schedule_round(std::uint32_t cls);
    void finish_round(std::uint32_t cls);
    void decide(std::uint32_t slot);
    void grouped(const std::vector<std::uint32_t>& members, std::uint64_t size);
    void pace();
    void start_threads();
    void settle();
    void push(JobRef job);
    bool take_own(JobRef& job);

    // ---- every reading thread
    void serve();
    void run_job(JobRef job, Reader& r);
    void run_head(HeadJob& job, Reader& r);
    void run_compare(CompareJob& job, Reader& r);

    const std::vector<WalkRoot> roots_;
    const ScanHooks& hooks_;
    const bool paced_;
    const unsigned most_;
    const Clock::time_point t0_;
    ReadPacer pacer_;
    OpenBudget budget_;

    std::vector<Slot> slots_;
    std::vector<Group> groups_;
    std::vector<HeadJob> heads_;
    std::deque<Class> classes_;  // grows while jobs read from earlier ones
    std::deque<CompareJob> compares_;
    std::vector<DuplicateGroup> groups_found_;
    std::uint64_t total_ = 0, reported_ = 0;
    std::size_t heads_left_ = 0;
    std::uint64_t work_ = 0;  // all work handed out so far, for the thread count
    bool cancelled_ = false;
    ContentStats stats_;

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_cv_, done_cv_;
    bool quit_ = false;
    unsigned allowed_ = 1;  // readers allowed, the calling thread among them
    unsigned busy_ = 0;     // other threads running a job
    unsigned idle_ = 0;     // other threads waiting for one
    std::deque<JobRef> head_queue_, compare_queue_;
    std::vector<JobRef> done_;  // by the other threads, not yet handled
    std::atomic<std::size_t> done_count_{0};
    std::deque<ShownTally> shown_;  // one per other thread
    ReadTally others_told_;         // what the pacer was told of them so far
    Reader own_;                    // the calling thread's
    std::uint64_t last_pace_ns_ = 0;
    std::exception_ptr error_;  // the first thrown by another thread
};

void ContentEngine::push(JobRef job) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        (job.compare != nullptr ? compare_queue_ : head_queue_).push_back(job);
        wake = idle_ > 0 && busy_ + 1 < allowed_;
    }
    if (wake) work_cv_.notify_one();
}

bool ContentEngine::take_own(JobRef& job) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Comparisons first: they finish what the first blocks began and free
    // the files kept open for them.
    std::deque<JobRef>& queue = !compare_queue_.empty() ? compare_queue_ : head_queue_;
    if (queue.empty()) return false;
    job = queue.front();
    queue.pop_front();
    return true;
}

void ContentEngine::start_threads() {
    const std::uint64_t per_thread = std::max<std::uint64_t>(1, g_bytes_per_extra_thread.load());
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(allowed_ - 1, work_ / per_thread));
    while (threads_.size() < wanted) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            return;  // the threads there are do the work
        }
    }
}

void ContentEngine::pace() {
    if (!paced_) return;
    ReadTally seen = std::exchange(own_.tally, ReadTally{});
    unsigned reading = 1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ReadTally all;
        for (const ShownTally& t : shown_) all += t.seen();
        seen.work += all.work - others_told_.work;
        seen.reads += all.reads - others_told_.reads;
        seen.from_memory += all.from_memory - others_told_.from_memory;
        seen.from_device += all.from_device - others_told_.from_device;
        others_told_ = all;
        reading += busy_;
    }
    const unsigned before = allowed_;
    const unsigned now = pacer_.observe(seen, ns_since(t0_), reading);
    if (now == before) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        allowed_ = now;
    }
    stats_.most_readers = std::max(stats_.most_readers, now);
    start_threads();
    work_cv_.notify_all();
}

void ContentEngine::serve() {
    Reader r;
    std::unique_lock<std::mutex> lock(mutex_);
    r.shown = &shown_.emplace_back();
    for (;;) {
        ++idle_;
        work_cv_.wait(lock, [&] {
            return quit_ || (busy_ + 1 < allowed_ && (!compare_queue_.empty() || !head_queue_.empty()));
        });
        --idle_;
        if (quit_) return;
        std::deque<JobRef>& queue = !compare_queue_.empty() ? compare_queue_ : head_queue_;
        const JobRef job = queue.front();
        queue.pop_front();
        ++busy_;
        lock.unlock();
        std::exception_ptr failed;
        try {
            run_job(job, r);
        } catch (...) {  // out of memory: the scan fails, the program goes on
            failed = std::current_exception();
            (job.compare != nullptr ? job.compare->cancelled : job.head->cancelled) = true;
        }
        lock.lock();
        if (failed && !error_) error_ = failed;
        --busy_;
        done_.push_back(job);
        done_count_.store(done_.size(), std::memory_order_release);
        done_cv_.notify_one();
    }
}

void ContentEngine::run_job(JobRef job, Reader& r) {
    if (job.compare != nullptr)
        run_compare(*job.compare, r);
    else
        run_head(*job.head, r);
}

void ContentEngine::run_head(HeadJob& job, Reader& r) {
    char* const block = r.piece.data();
    for (std::uint32_t i = job.first; i < job.end; ++i) {
        Slot& s = slots_[i];
        if (hooks_.cancelled()) {
            job.cancelled = true;
            return;
        }
        fs::SequentialFile f;
        if (injected_fault(*s.path, HashStep::Open, 0) || !open_walked(*s.path, roots_, f)) continue;
        r.tally.work += kOpenWork;
        if (f.size() != s.size) continue;  // changed since the walk
        const std::uint64_t want = std::min(s.size, kHeadSize);
        ReadEnd end = want > 0 ? read_exactly(s, f, block, want, 0, r, hooks_) : ReadEnd::Done;
        // A file no longer than its first block was read whole: it must end there.
        if (end == ReadEnd::Done && s.size <= kHeadSize) end = read_end(s, f, r, hooks_);
        if (end == ReadEnd::Cancelled) {
            job.cancelled = true;
            return;
        }
        if (end != ReadEnd::Done) continue;
        s.head = bytes_digest(block, static_cast<std::size_t>(want));
        s.head_read = true;
        s.file = std::move(f);
        if (s.size == 0 || !budget_.take()) s.file.close();
    }
}

void ContentEngine::run_compare(CompareJob& job, Reader& r) {
    const Class& c = *job.of;
    const Slot& lead = slots_[c.members[0]];
    const std::uint64_t span = job.hi - job.lo;
    const bool to_end = job.hi == c.size;
    job.diffs.assign(job.m1 - job.m0, Diff{});
    if (r.lead.size() < span) r.lead.resize(static_cast<std::size_t>(span));

    // The first file's bytes are read as far as the others get.
    fs::SequentialFile lead_own;
    const fs::SequentialFile* lead_file = nullptr;
    std::uint64_t lead_have = 0;
    const auto lead_upto = [&](std::uint64_t end) -> ReadEnd {
        if (lead_have >= end) return ReadEnd::Done;
        if (lead_file == nullptr) {
            if (lead.file.is_open()) {
                lead_file = &lead.file;  // its reads keep no position, so jobs share it
            } else {
                if (!reopen(lead, roots_, lead_own, r)) return ReadEnd::Failed;
                lead_file = &lead_own;
            }
            if (span > kPiece) lead_file->expect_sequential(job.lo);
        }
        const ReadEnd e = read_exactly(lead, *lead_file, r.lead.data() + lead_have, end - lead_have,
                                       job.lo + lead_have, r, hooks_);
        if (e == ReadEnd::Done) lead_have = end;
        return e;
    };
    const auto stop = [&](ReadEnd e) {
        if (e == ReadEnd::Cancelled) job.cancelled = true;
        if (e == ReadEnd::Failed) job.lead_failed = true;
    };

    bool any_same = false;
    for (std::uint32_t m = job.m0; m < job.m1; ++m) {
        const Slot& s = slots_[c.members[m]];
        Diff& d = job.diffs[m - job.m0];
        fs::SequentialFile own;
        const fs::SequentialFile* f = nullptr;
        if (s.file.is_open()) {
            f = &s.file;
        } else {
            if (hooks_.cancelled()) return stop(ReadEnd::Cancelled);
            if (!reopen(s, roots_, own, r)) {
                d.failed = true;
                continue;
            }
            f = &own;
        }
        if (span > kPiece) f->expect_sequential(job.lo);
        for (std::uint64_t at = job.lo; at < job.hi && d.at == Diff::kSame && !d.failed; at += kPiece) {
            const std::uint64_t len = std::min(kPiece, job.hi - at);
            if (const ReadEnd e = lead_upto(at - job.lo + len); e != ReadEnd::Done) return stop(e);
            const ReadEnd e = read_exactly(s, *f, r.piece.data(), len, at, r, hooks_);
            if (e == ReadEnd::Cancelled) return stop(e);
            if (e == ReadEnd::Failed) {
                d.failed = true;
            } else if (std::memcmp(r.piece.data(), r.lead.data() + (at - job.lo), len) != 0) {
                d.at = at;
                d.digest = bytes_digest(r.piece.data(), static_cast<std::size_t>(len));
            }
        }
        if (to_end && d.at == Diff::kSame && !d.failed) {
            const ReadEnd e = read_end(s, *f, r, hooks_);
            if (e == ReadEnd::Cancelled) return stop(e);
            d.failed = e == ReadEnd::Failed;
        }
        any_same = any_same || (d.at == Diff::kSame && !d.failed);
    }
    if (to_end && any_same) {
        if (const ReadEnd e = lead_upto(span); e != ReadEnd::Done) return stop(e);
        stop(read_end(lead, *lead_file, r, hooks_));
    }
}

void ContentEngine::decide(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (s.decided) return;
    s.decided = true;
    if (s.file.is_open()) {
        s.file.close();
        budget_.give_back();
    }
    ++reported_;
    if (hooks_.progress) hooks_.progress(reported_, total_, lossy_utf8(*s.path));
}

void ContentEngine::grouped(const std::vector<std::uint32_t>& members, std::uint64_t size) {
    DuplicateGroup g{0, size, {}};
    g.paths.reserve(members.size());
    for (std::uint32_t m : members) g.paths.push_back(path_from_utf8(std::string_view(*slots_[m].path)));
    groups_found_.push_back(std::move(g));
    for (std::uint32_t m : members) decide(m);
}

std::uint32_t ContentEngine::new_class(std::vector<std::uint32_t> members, std::uint64_t size,
                                       std::uint64_t offset) {
    const auto cls = static_cast<std::uint32_t>(classes_.size());
    Class& c = classes_.emplace_back();
    c.members = std::move(members);
    c.size = size;
    c.offset = offset;
    for (std::uint32_t m : c.members) {
        stats_.compared_files += slots_[m].compared ? 0 : 1;
        slots_[m].compared = true;
    }
    schedule_round(cls);
    return cls;
}

void ContentEngine::classify(std::uint32_t group) {
    const Group& g = groups_[group];
    const std::uint32_t end =
        group + 1 < groups_.size() ? groups_[group + 1].first : static_cast<std::uint32_t>(slots_.size());
    if (g.size == 0) {
        // Read whole and found empty: equal already.
        std::vector<std::uint32_t> all;
        for (std::uint32_t i = g.first; i < end; ++i)
            if (slots_[i].head_read) all.push_back(i);
        if (all.size() >= 2) grouped(all, 0);
        for (std::uint32_t i = g.first; i < end; ++i) decide(i);
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> read;  // (first block's digest, slot)
    for (std::uint32_t i = g.first; i < end; ++i)
        if (slots_[i].head_read) read.emplace_back(slots_[i].head, i);
    std::sort(read.begin(), read.end());
    constexpr std::uint32_t kAlone = ~std::uint32_t{0};
    std::vector<std::uint32_t> run_of(end - g.first, kAlone);
    std::vector<std::vector<std::uint32_t>> runs;  // each in path order
    for (std::size_t i = 0; i < read.size();) {
        std::size_t j = i + 1;
        while (j < read.size() && read[j].first == read[i].first) ++j;
        if (j - i >= 2) {
            auto& run = runs.emplace_back();
            for (std::size_t k = i; k < j; ++k) {
                run.push_back(read[k].second);
                run_of[read[k].second - g.first] = static_cast<std::uint32_t>(runs.size() - 1);
            }
        }
        i = j;
    }
    // In path order: a file alone with its first block is decided, a run of
    // them becomes a class where its first file stands.
    for (std::uint32_t i = g.first; i < end; ++i) {
        const std::uint32_t run = run_of[i - g.first];
        if (run == kAlone)
            decide(i);
        else if (!runs[run].empty() && runs[run].front() == i)
            new_class(std::move(runs[run]), g.size, 0);  // leaves the run empty
    }
}

void ContentEngine::schedule_round(std::uint32_t cls) {
    Class& c = classes_[cls];
    c.round_end = std::min(c.size, c.offset + kRoundSize);
    const auto others = static_cast<std::uint32_t>(c.members.size() - 1);
    c.diffs.assign(c.members.size(), Diff{});
    c.lead_failed = false;
    c.jobs_left = 0;
    for (std::uint64_t lo = c.offset; lo < c.round_end; lo += kRangeSize) {
        const std::uint64_t hi = std::min(c.round_end, lo + kRangeSize);
        for (std::uint32_t m0 = 1; m0 <= others; m0 += kMembersPerJob) {
            const std::uint32_t m1 = std::min<std::uint32_t>(others + 1, m0 + kMembersPerJob);
            CompareJob& job = compares_.emplace_back();
            job.cls = cls;
            job.of = &c;
            job.lo = lo;
            job.hi = hi;
            job.m0 = m0;
            job.m1 = m1;
            ++c.jobs_left;
            push(JobRef{nullptr, &job});
            work_ += (hi - lo) * (m1 - m0 + 1);
        }
    }
    stats_.compared_bytes += (c.round_end - c.offset) * c.members.size();
    start_threads();
}

void ContentEngine::finish_round(std::uint32_t cls) {
    Class& c = classes_[cls];
    const auto retire = [&] {
        c.members = {};
        c.diffs = {};
    };
    const std::uint32_t lead = c.members[0];
    if (c.lead_failed) {
        // The others agreed with it up to the round's start, so they go on
        // among themselves from there.
        decide(lead);
        std::vector<std::uint32_t> rest;
        for (std::size_t m = 1; m < c.members.size(); ++m) {
            if (c.diffs[m].failed)
                decide(c.members[m]);
            else
                rest.push_back(c.members[m]);
        }
        const std::uint64_t size = c.size, offset = c.offset;
        retire();
        if (rest.size() >= 2)
            new_class(std::move(rest), size, offset);
        else if (!rest.empty())
            decide(rest[0]);
        return;
    }
    std::vector<std::uint32_t> same{lead};
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t>>
        differ;  // ((at, digest), m)
    for (std::size_t m = 1; m < c.members.size(); ++m) {
        const Diff& d = c.diffs[m];
        if (d.failed)
            decide(c.members[m]);
        else if (d.at == Diff::kSame)
            same.push_back(c.members[m]);
        else
            differ.push_back({{d.at, d.digest}, static_cast<std::uint32_t>(m)});
    }
    // Those that differed at one read with one digest may still be equal:
    // they go on from that read. Members stay in path order within each.
    std::sort(differ.begin(), differ.end());
    std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> residues;
    for (std::size_t i = 0; i < differ.size();) {
        std::size_t j = i + 1;
        while (j < differ.size() && differ[j].first == differ[i].first) ++j;
        if (j - i == 1) {
            decide(c.members[differ[i].second]);
        } else {
            auto& r = residues.emplace_back(differ[i].first.first, std::vector<std::uint32_t>{});
            for (std::size_t k = i; k < j; ++k) r.second.push_back(c.members[differ[k].second]);
        }
        i = j;
    }
    const std::uint64_t size = c.size;
    if (same.size() == 1) {
        decide(lead);
        retire();
    } else if (c.round_end == c.size) {
        grouped(same, size);
        retire();
    } else {
        c.members = std::move(same);
        c.offset = c.round_end;
        schedule_round(cls);
    }
    for (auto& [at, members] : residues) new_class(std::move(members), size, at);
}

void ContentEngine::finished(JobRef job) {
    if (job.compare != nullptr) {
        CompareJob& j = *job.compare;
        if (j.cancelled) {
            cancelled_ = true;
            return;
        }
        Class& c = classes_[j.cls];
        for (std::uint32_t m = j.m0; m < j.m1; ++m) {
            Diff& into = c.diffs[m];
            const Diff& d = j.diffs[m - j.m0];
            if (d.failed) into.failed = true;
            if (d.at < into.at) {
                into.at = d.at;
                into.digest = d.digest;
            }
        }
        c.lead_failed = c.lead_failed || j.lead_failed;
        j.diffs = {};
        if (--c.jobs_left == 0) finish_round(j.cls);
        return;
    }
    HeadJob& h = *job.head;
    if (h.cancelled) {
        cancelled_ = true;
        return;
    }
    for (std::uint32_t i = h.first; i < h.end; ++i) {
        if (slots_[i].head_read) {
            ++stats_.first_files;
            stats_.first_bytes += std::min(slots_[i].size, kHeadSize);
        } else {
            decide(i);
        }
        const std::uint32_t g = slots_[i].group;
        if (--groups_[g].heads_left == 0) classify(g);
    }
    if (--heads_left_ == 0) stats_.first_ms = static_cast<double>(ns_since(t0_)) / 1e6;
}

void ContentEngine::settle() {
    std::unique_lock<std::mutex> lock(mutex_);
    head_queue_.clear();
    compare_queue_.clear();
    done_cv_.wait(lock, [&] { return busy_ == 0; });
}

void ContentEngine::drain() {
    if (done_count_.load(std::memory_order_acquire) == 0) return;
    std::vector<JobRef> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done.swap(done_);
        done_count_.store(0, std::memory_order_release);
    }
    for (JobRef j : done)
        if (!cancelled_) finished(j);
}

std::optional<std::vector<DuplicateGroup>> ContentEngine::run(ContentStats* stats) {
    stats_.most_readers = allowed_;
    // However the run ends (a report may throw), no other thread still reads then.
    struct Settle {
        ContentEngine& e;
        ~Settle() { e.settle(); }
    } settle_on_exit{*this};
    start_threads();
    work_cv_.notify_all();
    own_.between_reads = [this] {
        drain();
        // The pacer looks at the reads now and then.
        const std::uint64_t now = ns_since(t0_);
        if (now - last_pace_ns_ < 100'000 && own_.tally.reads < 64) return;
        last_pace_ns_ = now;
        pace();
    };
    for (;;) {
        drain();
        pace();
        if (cancelled_ || hooks_.cancelled()) break;
        JobRef job;
        if (take_own(job)) {
            run_job(job, own_);
            if (job.cancelled()) cancelled_ = true;
            if (!cancelled_) finished(job);
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (!done_.empty()) continue;
        if (busy_ == 0 && compare_queue_.empty() && head_queue_.empty()) break;
        // Only this thread adds work, so nothing but a finished job can change what it does next.
        done_cv_.wait(lock, [&] { return !done_.empty() || busy_ == 0; });
    }
    settle();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    if (cancelled_ || hooks_.cancelled()) return std::nullopt;
    stats_.total_ms = static_cast<double>(ns_since(t0_)) / 1e6;
    if (stats != nullptr) *stats = stats_;
    // Every group's paths are in path order already.
    std::stable_sort(groups_found_.begin(), groups_found_.end(),
                     [](const DuplicateGroup& x, const DuplicateGroup& y) {
                         if (x.size != y.size) return x.size < y.size;
                         return path_order_less(x.paths.front(), y.paths.front());
                     });
    for (std::size_t i = 0; i < groups_found_.size(); ++i) groups_found_[i].number = i + 1;
    return std::move(groups_found_);
}

}  // namespace

std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const std::vector<std::filesystem::path>& roots,
                                                          const ScanHooks& hooks, unsigned threads,
                                                          ContentStats* stats) {
    std::uint64_t total = 0;
    for (const auto& b : candidates) total += b.paths.size();
    hooks.report(0, total, "正在校验文件内容...");
    if (hooks.cancelled()) return std::nullopt;
    ContentEngine engine(candidates, roots, hooks, threads);
    return engine.run(stats);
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

ScanOutcome find_duplicates(const std::vector<std::filesystem::path>& folders, const ScanHooks& hooks,
                            unsigned threads) {
    ScanOutcome out;
    const auto roots = scan_roots(folders);
    if (roots.empty()) {
        out.error = kNoRootText;
        return out;
    }
    hooks.report(0, roots.size(), "正在准备重复文件扫描...");
    auto files = collect_files(roots, hooks, threads);
    if (!files) {
        out.error = std::string(kScanCancelledText);
        return out;
    }
    const auto candidates = size_candidates(std::move(*files));
    files.reset();
    auto groups = hash_and_group(candidates, roots, hooks, threads);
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
    g_fault_set.store(static_cast<bool>(g_fault_hook), std::memory_order_release);
}

void set_bytes_per_hash_thread_for_testing(std::uint64_t bytes) {
    g_bytes_per_extra_thread.store(bytes == 0 ? kBytesPerExtraThread : bytes);
}

}  // namespace brenvo::dupes
