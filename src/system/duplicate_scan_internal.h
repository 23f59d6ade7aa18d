#pragma once
// What the phases of the duplicate engine share: the reading threads' state,
// the candidate files, the jobs of both content passes and the engine that
// runs them. Nothing here is for use outside the engine's own files
// (system/duplicate_*.cpp).
//
// Where each phase lives:
//   duplicate_walk.cpp          path order, the roots, the walk, the size groups
//   duplicate_file_reads.cpp    opening and reading candidates, the read digest, the fault seam
//   duplicate_first_blocks.cpp  the first-block reads and the classes they start
//   duplicate_compare.cpp       the side-by-side comparison of each class
//   duplicate_scan.cpp          the engine's threads and queues, decisions, the scan's driver
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/sequential_file.h"
#include "system/duplicate_scan.h"
#include "system/read_pacer.h"

namespace brenvo::dupes::scan_internal {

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

// Asked before every open and read of a candidate (set_hash_fault_for_testing).
bool injected_fault(const std::string& path_text, HashStep step, std::uint64_t offset);

// A 64-bit digest of a few bytes, to sort reads into those that may be equal
// (see its definition).
std::uint64_t bytes_digest(const char* p, std::size_t n);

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

// Defined with their reasons in duplicate_file_reads.cpp.
ReadEnd read_exactly(const Slot& slot, const fs::SequentialFile& f, char* into, std::uint64_t size,
                     std::uint64_t offset, Reader& r, const ScanHooks& hooks);
ReadEnd read_end(const Slot& slot, const fs::SequentialFile& f, Reader& r, const ScanHooks& hooks);

// The roots the candidates were walked from, as the walk wrote them before
// each file's path.
struct WalkRoot {
    std::filesystem::path path;
    std::string text;  // no trailing separator
};
std::vector<WalkRoot> walk_roots(const std::vector<std::filesystem::path>& roots);
bool open_walked(const std::string& path, const std::vector<WalkRoot>& roots, fs::SequentialFile& f);
bool reopen(const Slot& slot, const std::vector<WalkRoot>& roots, fs::SequentialFile& f, Reader& r);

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

// The content phase: the calling thread reads too, hands out the work, and is
// the only one that reports and decides; the other threads only read.
class ContentEngine {
public:
    ContentEngine(const std::vector<SizeBucket>& candidates, const std::vector<std::filesystem::path>& roots,
                  const ScanHooks& hooks, unsigned threads)
        : roots_(walk_roots(roots)),
          hooks_(hooks),
          paced_(threads == 0),
          most_(threads == 0 ? kMostThreads : threads),
          t0_(Clock::now()),
          pacer_(most_, std::max(1u, std::thread::hardware_concurrency()), 0) {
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

}  // namespace brenvo::dupes::scan_internal
