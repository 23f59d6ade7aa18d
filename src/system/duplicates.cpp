#include "system/duplicates.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "core/path_util.h"
#include "platform/block_device.h"
#include "platform/fs.h"
#include "platform/sequential_file.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"
#include "system/dir_walker.h"

namespace brenvo::dupes {

namespace {

std::mutex g_fault_mutex;
HashFaultHook g_fault_hook;
std::atomic<bool> g_fault_set{false};  // spares every read the lock

bool injected_fault(const std::filesystem::path& p, HashStep step, std::uint64_t offset) {
    if (!g_fault_set.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> lock(g_fault_mutex);
    return g_fault_hook && g_fault_hook(p, step, offset);
}

// Compares two path texts component by component, skipping empty
// components, without building path objects (sorting many paths is hot).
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

}  // namespace

bool path_order_less(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
    return compare_path_components(path_to_utf8(a), path_to_utf8(b)) < 0;
#else
    return compare_path_components(a.native(), b.native()) < 0;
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
                                                     const ScanHooks& hooks) {
    std::vector<WalkedFile> files;
    const std::uint64_t n = roots.size();
    WalkOptions options;
    options.stat_files = true;
    options.fill_path = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (hooks.cancelled()) return std::nullopt;
        const std::string shown = path_text(roots[i]);
        hooks.report(i, n, shown);
        const WalkStatus status = walk_directory(roots[i], options, [&](const WalkEntry& e) {
            if (hooks.cancelled()) return WalkAction::Stop;
            // Only regular files: a FIFO or device would hang the read, links
            // are never followed below a root.
            if (e.kind == WalkKind::Regular && e.stat_ok)
                files.push_back(WalkedFile{std::string(e.path_text), e.size, e.device, e.inode});
            return WalkAction::Continue;
        });
        if (status == WalkStatus::Stopped || hooks.cancelled()) return std::nullopt;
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
        const int c = compare_path_components(a.path, b.path);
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
    // One sort by length, then path order, then walk order (what a stable
    // sort by path would keep): most lengths occur once, and a table entry
    // and a list per length would cost more than the walked files themselves.
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (files[x].size != files[y].size) return files[x].size < files[y].size;
        const int c = compare_path_components(files[x].path, files[y].path);
        return c != 0 ? c < 0 : x < y;
    });
    // Lengths differ between buckets, so they come out in bucket order.
    std::vector<SizeBucket> out;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && files[order[j]].size == files[order[i]].size) ++j;
        if (j - i >= 2) {
            SizeBucket bucket{files[order[i]].size, {}};
            bucket.paths.reserve(j - i);
            for (std::size_t k = i; k < j; ++k)
                bucket.paths.push_back(path_from_utf8(std::move(files[order[k]].path)));
            out.push_back(std::move(bucket));
        }
        i = j;
    }
    return out;
}

namespace {

// Opens `path` for hashing from `offset`: a regular file only.
bool open_for_hash(const std::filesystem::path& path, std::uint64_t offset, fs::SequentialFile& f) {
    if (injected_fault(path, HashStep::Open, offset)) return false;
    if (!f.open(path, offset)) return false;
    // Worth a call only when the file needs more than one read.
    if (f.size() > offset + kHashBufferSize) f.expect_sequential(offset);
    return true;
}

enum class FeedEnd { EndOfFile, LimitReached, Failed, Cancelled };

// Reads `f` from `offset` into `sha` until the end of the file or until
// `limit` bytes were fed; `offset` moves along. `between_reads`, when set, runs
// before every read.
FeedEnd feed(const std::filesystem::path& path, fs::SequentialFile& f, std::uint64_t& offset,
             std::uint64_t limit, char* buffer, Sha256& sha, const ScanHooks& hooks,
             const std::function<void()>& between_reads) {
    std::uint64_t fed = 0;
    for (;;) {
        if (between_reads) between_reads();
        if (hooks.cancelled()) return FeedEnd::Cancelled;
        if (fed >= limit) return FeedEnd::LimitReached;
        if (injected_fault(path, HashStep::Read, offset)) return FeedEnd::Failed;
        // Reads end on whole buffers of the file, whatever the offset started at.
        const std::uint64_t to_boundary = kHashBufferSize - offset % kHashBufferSize;
        const std::size_t want = static_cast<std::size_t>(std::min(to_boundary, limit - fed));
        const std::int64_t got = f.read(buffer, want);
        if (got < 0) return FeedEnd::Failed;
        if (got == 0) return FeedEnd::EndOfFile;
        sha.update(buffer, static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
        fed += static_cast<std::uint64_t>(got);
    }
}

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// The state of one file while its length is being decided.
enum class FileState : std::uint8_t { Waiting, Skipped, Cancelled, FirstBlockRead, Dropped, Hashed };

struct FileSlot {
    const std::filesystem::path* path = nullptr;
    std::uint64_t size = 0;
    FileState state = FileState::Waiting;
    Sha256Digest digest{};  // of the first block, then of the whole content
    // Kept between the first block and the rest: the running computation and,
    // while the budget of open files allows, the open file itself (so a file
    // deleted or replaced meanwhile reads on as the reference read would);
    // otherwise what identifies the file, so that a file replaced in between
    // is not continued from another file's first block.
    std::unique_ptr<Sha256> running;
    fs::SequentialFile file;
    fs::FileStamp stamp;

    FileSlot() = default;
    FileSlot(const FileSlot&) = delete;
    FileSlot& operator=(const FileSlot&) = delete;
};

// Open files a length may keep between its first blocks and the rest, shared
// by the hashing threads: a quarter of the process's limit, at most 1024.
class OpenBudget {
public:
    OpenBudget() {
        const std::optional<std::uint64_t> limit = fs::open_file_limit();
        left_.store(limit ? static_cast<long>(std::min<std::uint64_t>(*limit / 4, 1024)) : 1024L);
    }
    bool take() {
        if (left_.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
        left_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    void put_back() { left_.fetch_add(1, std::memory_order_relaxed); }
    // Closes the slot's kept file, if any.
    void give_back(FileSlot& slot) {
        if (!slot.file.is_open()) return;
        slot.file.close();
        left_.fetch_add(1, std::memory_order_relaxed);
    }

private:
    std::atomic<long> left_{0};
};

enum class Job { Whole, FirstBlock, Rest };

// What the first pass reads of a file longer than one buffer. Files of one
// length that differ mostly differ early, so a small block drops them
// cheaply; the rest then reads on in whole buffers from there.
constexpr std::uint64_t kFirstBlockSize = 4096;

// Bytes a job reads of one file.
std::uint64_t job_bytes(Job job, std::uint64_t size) {
    switch (job) {
        case Job::Whole:
            return size;
        case Job::FirstBlock:
            return std::min(size, kFirstBlockSize);
        case Job::Rest:
            return size > kFirstBlockSize ? size - kFirstBlockSize : 0;
    }
    return size;
}

// Starting a thread costs about as much as hashing a few hundred KiB; a run
// takes one more thread per this many bytes to read.
constexpr std::uint64_t kBytesPerExtraThread = 4ull << 20;
std::atomic<std::uint64_t> g_bytes_per_extra_thread{kBytesPerExtraThread};

// One thread's share of a job over one slot.
void run_job(Job job, FileSlot& slot, char* buffer, Sha256& sha, const ScanHooks& hooks, OpenBudget& budget,
             const std::function<void()>& between_reads) {
    const std::filesystem::path& path = *slot.path;
    const std::uint64_t start = job == Job::Rest ? kFirstBlockSize : 0;
    const auto end_as = [&](FileState state) {
        slot.running.reset();
        budget.give_back(slot);
        sha.reset();
        slot.state = state;
    };
    if (hooks.cancelled()) return end_as(FileState::Cancelled);
    fs::SequentialFile f;
    if (job == Job::Rest && slot.file.is_open()) {
        f = std::move(slot.file);  // read on where the first block ended
        budget.put_back();
        if (slot.size > start + kHashBufferSize) f.expect_sequential(start);
    } else {
        if (!open_for_hash(path, start, f)) return end_as(FileState::Skipped);
        if (job == Job::Rest && !(f.stamp() == slot.stamp))
            return end_as(FileState::Skipped);  // replaced or rewritten since its first block
    }
    Sha256& into = job == Job::Rest ? *slot.running : sha;
    if (job != Job::Rest) sha.reset();
    std::uint64_t offset = start;
    const FeedEnd end = feed(path, f, offset, job == Job::FirstBlock ? kFirstBlockSize : kNoLimit, buffer,
                             into, hooks, between_reads);
    if (end == FeedEnd::Cancelled) return end_as(FileState::Cancelled);
    if (end == FeedEnd::Failed) return end_as(FileState::Skipped);
    if (job == Job::FirstBlock) {
        // Shorter than the walk saw: changed meanwhile.
        if (end != FeedEnd::LimitReached) return end_as(FileState::Skipped);
        slot.running = std::make_unique<Sha256>(std::move(sha));
        sha = Sha256();
        slot.digest = slot.running->digest_so_far();
        slot.stamp = f.stamp();
        if (budget.take()) slot.file = std::move(f);
        slot.state = FileState::FirstBlockRead;
        return;
    }
    slot.digest = into.finish();
    slot.running.reset();
    // A length that differs from the walk's means the file changed meanwhile.
    slot.state = offset == slot.size ? FileState::Hashed : FileState::Skipped;
}

// Threads that run one job over a list of slots at a time. The calling thread
// takes part and is the only one that reports; the others leave when the pool goes.
class HashPool {
public:
    // The calling thread is one of the `threads`; the others start when a run
    // first has work for them, and no more of them than it has files: a scan
    // of a few files never pays for threads it cannot use.
    HashPool(unsigned threads, const ScanHooks& hooks)
        : hooks_(hooks), extra_threads_(threads > 0 ? threads - 1 : 0), buffer_(kHashBufferSize) {}
    ~HashPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        for (auto& t : threads_) t.join();
    }
    HashPool(const HashPool&) = delete;
    HashPool& operator=(const HashPool&) = delete;

    OpenBudget& budget() { return budget_; }

    // Runs `job` over every slot. `decided` is called on the calling thread
    // for every slot whose job ended, soon after it ended (between the calling
    // thread's own reads), and before run returns.
    void run(Job job, const std::vector<FileSlot*>& slots, const std::function<void(FileSlot&)>& decided) {
        if (slots.empty()) return;
        std::uint64_t bytes = 0;
        for (const FileSlot* s : slots) bytes += job_bytes(job, s->size);
        const std::uint64_t per_thread = std::max<std::uint64_t>(1, g_bytes_per_extra_thread.load());
        start_threads(std::min<std::uint64_t>(slots.size() - 1, bytes / per_thread));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            slots_ = &slots;
            next_ = 0;
            finished_ = 0;
            ended_.clear();
        }
        work_.notify_all();
        // However run ends, no other thread still works on a slot then.
        struct Settle {
            HashPool& pool;
            ~Settle() {
                std::unique_lock<std::mutex> lock(pool.mutex_);
                if (pool.slots_ != nullptr) pool.next_ = pool.slots_->size();
                pool.done_.wait(lock, [&] { return pool.in_flight_ == 0; });
                pool.slots_ = nullptr;
            }
        } settle{*this};
        const std::function<void()> drain = [&] {
            if (ended_count_.load(std::memory_order_acquire) == 0) return;
            std::vector<FileSlot*> ended;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ended.swap(ended_);
                ended_count_.store(0, std::memory_order_release);
            }
            for (FileSlot* s : ended) decided(*s);
        };
        for (;;) {
            FileSlot* slot = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ < slots.size()) slot = slots[next_++];
            }
            if (slot == nullptr) break;
            run_job(job, *slot, buffer_.data(), sha_, hooks_, budget_, drain);
            drain();
            decided(*slot);
            std::lock_guard<std::mutex> lock(mutex_);
            ++finished_;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            std::vector<FileSlot*> ended;
            ended.swap(ended_);
            ended_count_.store(0, std::memory_order_release);
            const bool all = finished_ == slots.size();
            lock.unlock();
            for (FileSlot* s : ended) decided(*s);
            lock.lock();
            if (all && ended_.empty()) break;
            done_.wait(lock, [&] { return !ended_.empty() || finished_ == slots.size(); });
        }
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void start_threads(std::size_t useful) {
        const std::size_t wanted = std::min<std::size_t>(extra_threads_, useful);
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                extra_threads_ = threads_.size();  // the threads we have do the work
                return;
            }
        }
    }

    void serve() {
        std::vector<char> buffer(kHashBufferSize);
        Sha256 sha;
        const std::function<void()> none;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return quit_ || (slots_ != nullptr && next_ < slots_->size()); });
            if (quit_) return;
            FileSlot* slot = (*slots_)[next_++];
            const Job job = job_;
            ++in_flight_;
            lock.unlock();
            std::exception_ptr failed;
            try {
                run_job(job, *slot, buffer.data(), sha, hooks_, budget_, none);
            } catch (...) {  // out of memory: the scan fails, the program goes on
                failed = std::current_exception();
                slot->state = FileState::Skipped;
            }
            lock.lock();
            if (failed && !error_) error_ = failed;
            --in_flight_;
            ended_.push_back(slot);
            ended_count_.store(ended_.size(), std::memory_order_release);
            ++finished_;
            done_.notify_one();
        }
    }

    const ScanHooks& hooks_;
    std::size_t extra_threads_;
    OpenBudget budget_;
    std::vector<char> buffer_;
    Sha256 sha_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    bool quit_ = false;
    Job job_ = Job::Whole;
    const std::vector<FileSlot*>* slots_ = nullptr;
    std::size_t next_ = 0, finished_ = 0;
    std::size_t in_flight_ = 0;     // jobs the other threads are running
    std::exception_ptr error_;      // the first thrown by another thread
    std::vector<FileSlot*> ended_;  // by the other threads, not yet reported
    std::atomic<std::size_t> ended_count_{0};
};

// Groups of one length from its decided slots, in the slots' (path) order.
void collect_groups(const std::vector<FileSlot>& slots, std::uint64_t size,
                    std::vector<DuplicateGroup>& groups) {
    std::vector<DuplicateGroup> local;
    std::map<Sha256Digest, std::size_t> by_digest;
    for (const auto& s : slots) {
        if (s.state != FileState::Hashed) continue;
        auto [it, inserted] = by_digest.try_emplace(s.digest, local.size());
        if (inserted) local.push_back(DuplicateGroup{0, size, sha256_hex(s.digest), {}});
        local[it->second].paths.push_back(*s.path);
    }
    for (auto& g : local)
        if (g.paths.size() >= 2) groups.push_back(std::move(g));
}

}  // namespace

HashStatus hash_file(const std::filesystem::path& path, std::uint64_t expected_size, char* buffer,
                     Sha256& sha, const ScanHooks& hooks, std::string& digest_hex) {
    FileSlot slot;
    slot.path = &path;
    slot.size = expected_size;
    OpenBudget budget;
    run_job(Job::Whole, slot, buffer, sha, hooks, budget, {});
    sha.reset();
    if (slot.state == FileState::Cancelled) return HashStatus::Cancelled;
    if (slot.state != FileState::Hashed) return HashStatus::Skipped;
    digest_hex = sha256_hex(slot.digest);
    return HashStatus::Hashed;
}

unsigned hash_threads_for(const std::vector<std::filesystem::path>& roots) {
    for (const auto& r : roots)
        if (on_rotational_storage(r)) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, kMaxHashThreads);
}

std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const ScanHooks& hooks, unsigned threads) {
    std::uint64_t total = 0;
    for (const auto& b : candidates) total += b.paths.size();
    hooks.report(0, total, "正在校验文件内容...");

    HashPool pool(std::max(1u, threads), hooks);
    std::uint64_t k = 0;
    bool cancelled = false;
    const auto report = [&](const FileSlot& s) {
        ++k;
        if (hooks.progress) hooks.progress(k, total, path_text(*s.path));
    };
    // A job's end decides the file unless it only read the first block.
    const auto decided = [&](FileSlot& s) {
        if (s.state == FileState::Cancelled) {
            cancelled = true;
            return;
        }
        if (s.state != FileState::FirstBlockRead) report(s);
    };

    std::vector<DuplicateGroup> groups;
    const auto slots_of = [](const SizeBucket& b) {
        std::vector<FileSlot> out(b.paths.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i].path = &b.paths[i];
            out[i].size = b.size;
        }
        return out;
    };

    // Lengths up to one block are decided by one read each: all of them in one run.
    std::size_t first_long = 0;
    while (first_long < candidates.size() && candidates[first_long].size <= kHashBufferSize) ++first_long;
    {
        std::vector<std::vector<FileSlot>> short_slots;
        std::vector<FileSlot*> work;
        for (std::size_t i = 0; i < first_long; ++i) short_slots.push_back(slots_of(candidates[i]));
        for (auto& v : short_slots)
            for (auto& s : v) work.push_back(&s);
        if (hooks.cancelled()) return std::nullopt;
        pool.run(Job::Whole, work, decided);
        if (cancelled || hooks.cancelled()) return std::nullopt;
        for (std::size_t i = 0; i < first_long; ++i)
            collect_groups(short_slots[i], candidates[i].size, groups);
    }

    // Longer lengths one at a time, so that kept states never exceed one length's files.
    for (std::size_t i = first_long; i < candidates.size(); ++i) {
        std::vector<FileSlot> bucket = slots_of(candidates[i]);
        std::vector<FileSlot*> work;
        for (auto& s : bucket) work.push_back(&s);
        if (hooks.cancelled()) return std::nullopt;
        pool.run(Job::FirstBlock, work, decided);
        if (cancelled || hooks.cancelled()) return std::nullopt;

        std::map<Sha256Digest, std::size_t> sharing;
        for (const auto& s : bucket)
            if (s.state == FileState::FirstBlockRead) ++sharing[s.digest];
        work.clear();
        for (auto& s : bucket) {
            if (s.state != FileState::FirstBlockRead) continue;
            if (sharing[s.digest] >= 2) {
                work.push_back(&s);
            } else {
                s.running.reset();
                pool.budget().give_back(s);
                s.state = FileState::Dropped;
                report(s);
            }
        }
        pool.run(Job::Rest, work, decided);
        if (cancelled || hooks.cancelled()) return std::nullopt;
        collect_groups(bucket, candidates[i].size, groups);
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

void set_bytes_per_hash_thread_for_testing(std::uint64_t bytes) {
    g_bytes_per_extra_thread.store(bytes == 0 ? kBytesPerExtraThread : bytes);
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
    auto files = collect_files(roots, hooks);
    if (!files) {
        out.error = std::string(kScanCancelledText);
        return out;
    }
    const auto candidates = size_candidates(std::move(*files));
    auto groups = hash_and_group(candidates, hooks, threads != 0 ? threads : hash_threads_for(roots));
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

}  // namespace brenvo::dupes
