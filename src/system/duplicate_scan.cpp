// The scan's driver: the content engine's threads, queues and decisions,
// and the whole scan as the worker runs it. The phases it ties are in the
// files named in system/duplicate_scan_internal.h.
#include "system/duplicate_scan.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/unicode.h"
#include "core/path_util.h"
#include "platform/utf8_path.h"
#include "system/duplicate_scan_internal.h"

namespace brenvo::dupes {

namespace {

// Starting a thread costs about as much as reading a few MiB from the cache;
// a run takes one more thread per this much work.
constexpr std::uint64_t kBytesPerExtraThread = 4ull << 20;
std::atomic<std::uint64_t> g_bytes_per_extra_thread{kBytesPerExtraThread};

}  // namespace

namespace scan_internal {

namespace {

std::uint64_t ns_since(Clock::time_point t0) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

}  // namespace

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
    stats_.readers.push_back(ThreadChoice{static_cast<double>(ns_since(t0_)) / 1e6, now});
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
    stats_.readers.assign(1, ThreadChoice{0, allowed_});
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

}  // namespace scan_internal

std::optional<std::vector<DuplicateGroup>> hash_and_group(const std::vector<SizeBucket>& candidates,
                                                          const std::vector<std::filesystem::path>& roots,
                                                          const ScanHooks& hooks, unsigned threads,
                                                          ContentStats* stats) {
    std::uint64_t total = 0;
    for (const auto& b : candidates) total += b.paths.size();
    hooks.report(0, total, "正在校验文件内容...");
    if (hooks.cancelled()) return std::nullopt;
    scan_internal::ContentEngine engine(candidates, roots, hooks, threads);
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

void set_bytes_per_hash_thread_for_testing(std::uint64_t bytes) {
    g_bytes_per_extra_thread.store(bytes == 0 ? kBytesPerExtraThread : bytes);
}

}  // namespace brenvo::dupes
