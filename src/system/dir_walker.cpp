#include "system/dir_walker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/path_util.h"
#include "platform/dir_walk.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"

namespace brenvo {
namespace {

std::mutex g_protected_mutex;
std::optional<std::filesystem::path> g_protected_dir;

// A shared walk stays on the calling thread for this many entries: starting
// a thread costs about as much as examining a few dozen entries, and most
// walks of one small folder end well before this.
constexpr std::uint64_t kEntriesBeforeThreads = 512;
std::atomic<std::uint64_t> g_entries_before_threads{kEntriesBeforeThreads};
std::atomic<void (*)()> g_end_hook{nullptr};
std::atomic<void (*)()> g_pause_hook{nullptr};

WalkKind walk_kind(fs::FileKind k) {
    switch (k) {
        case fs::FileKind::Regular:
            return WalkKind::Regular;
        case fs::FileKind::Directory:
            return WalkKind::Directory;
        case fs::FileKind::Symlink:
            return WalkKind::Symlink;
        default:
            return WalkKind::Other;
    }
}

std::vector<fs::WalkIdentity> excluded_identities(const WalkOptions& options) {
    std::vector<std::filesystem::path> skip = options.excluded;
    if (options.skip_program_data) {
        auto p = walk_protected_dir();
        if (!p.empty()) skip.push_back(p);
    }
    return fs::folder_identities(skip);
}

bool is_excluded(const std::vector<fs::WalkIdentity>& excluded, const fs::WalkIdentity& id) {
    for (const auto& e : excluded)
        if (e == id) return true;
    return false;
}

class WalkTeam;

class Walker {
public:
    // One of `visit` and `shared_visit` is given; `team` only with the latter.
    Walker(const WalkOptions& options, const std::vector<fs::WalkIdentity>& excluded,
           const WalkVisitor* visit, const SharedWalkVisitor* shared_visit, WalkTeam* team, unsigned worker)
        : opt_(options),
          excluded_(excluded),
          visit_(visit),
          shared_visit_(shared_visit),
          team_(team),
          worker_(worker),
          faults_(fs::faults_installed()) {}

    bool cancelled() const { return opt_.cancel && opt_.cancel->load(std::memory_order_relaxed); }

    // Walks the open folder `dir` (closed here once walked), whose path is
    // buf_. Returns false when the whole walk must end (status_ says why,
    // unless another thread ended it).
    bool walk(fs::WalkFolder& dir, int depth);

    std::string buf_;  // path of the folder being walked, then of the entry
    WalkStatus status_ = WalkStatus::Completed;

private:
    WalkAction call(const WalkEntry& e) const {
        if (visit_) return (*visit_)(e);
        return call_shared(e);
    }
    WalkAction call_shared(const WalkEntry& e) const;

    // The walk ends here for `why`; false, for the caller to return.
    bool finish(WalkStatus why);

    void fill(WalkEntry& e, const fs::ListedEntry& r, int depth, const fs::WalkFolder& dir) {
        e.path_text = buf_;
        e.dir_fd = dir.entry_fd();
        if (opt_.fill_path) e.path = path_from_utf8(std::string_view(buf_));
        e.name = r.name;
        e.depth = depth;
    }

    // A sub-folder listed and visited, to be entered once the next one is
    // listed or the listing ends (shared walks only).
    struct Held {
        fs::WalkFolder folder;
        std::string path;
        bool set = false;
    };
    bool visit_entry(fs::WalkFolder& dir, const fs::ListedEntry& r, int depth, Held& held);
    // Hands `held` to another thread, or walks it now; false when the walk ends.
    bool enter_held(Held& held, int depth);

    const WalkOptions& opt_;
    const std::vector<fs::WalkIdentity>& excluded_;
    const WalkVisitor* visit_;
    const SharedWalkVisitor* shared_visit_;
    WalkTeam* team_;
    unsigned worker_;
    bool faults_;
    std::uint64_t visited_ = 0;     // entries this walker has looked at
    std::uint64_t unreported_ = 0;  // entries the team's pace has not been told of
};

// A folder opened by one thread and left for another to walk.
struct PendingFolder {
    fs::WalkFolder folder;
    std::string path;
    int depth = 1;
};

// The threads of one shared walk and the folders handed between them.
// Open folders wait here, at most one a thread allowed: every one holds a
// descriptor, and the walking threads hold one per level besides.
class WalkTeam {
public:
    WalkTeam(const WalkOptions& options, const std::vector<fs::WalkIdentity>& excluded,
             const SharedWalkVisitor& visit, unsigned threads, const WalkPace& pace)
        : opt_(options),
          excluded_(excluded),
          visit_(visit),
          most_(threads),
          before_threads_(g_entries_before_threads.load(std::memory_order_relaxed)),
          pace_(pace),
          allowed_(threads) {}

    WalkTeam(const WalkTeam&) = delete;
    WalkTeam& operator=(const WalkTeam&) = delete;

    // Walks `root` (open, with its path as `text`) on this thread and as many
    // others as pay; returns once every thread has ended.
    WalkStatus run(fs::WalkFolder& root, std::string text, unsigned* threads_used) {
        Walker w(opt_, excluded_, nullptr, &visit_, this, 0);
        {
            std::lock_guard lock(mutex_);
            busy_ = 1;
            running_ = 1;
        }
        walk_job(w, root, std::move(text), 1);
        serve(w);
        // serve() returned with the walk over or nothing left to walk, so no
        // thread can start any more: threads_ is this thread's to read.
        for (auto& t : threads_) t.join();
        if (threads_used) *threads_used = static_cast<unsigned>(threads_.size()) + 1;
        queue_.clear();
        if (error_) std::rethrow_exception(error_);
        return status_;
    }

    // The walk ended, for whatever reason: every thread leaves at its next entry.
    bool over() const { return over_.load(std::memory_order_relaxed); }

    // Ends the walk on every thread; the first end's status and error stand.
    void end(WalkStatus status, std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (over()) return;
        status_ = status;
        error_ = std::move(error);
        over_.store(true, std::memory_order_relaxed);
        cv_.notify_all();
        resume_cv_.notify_all();
        if (auto hook = g_end_hook.load(std::memory_order_relaxed)) hook();
    }

    // Takes the open sub-folder `child` (whose path is `path`) from a thread
    // that would walk it next, when another thread can walk it sooner: true
    // when taken. `visited`: the entries the offering thread has looked at.
    bool offer(fs::WalkFolder& child, const std::string& path, int depth, std::uint64_t visited) {
        if (!started_.load(std::memory_order_relaxed)) {
            if (visited < before_threads_) return false;
            // Large enough for threads: from here on the pace says how many.
            if (pace_ && !paced_.exchange(true)) report(0);
        }
        const unsigned allowed = allowed_.load(std::memory_order_relaxed);
        if (queued_.load(std::memory_order_relaxed) >= allowed) return false;
        std::lock_guard lock(mutex_);
        if (over() || queue_.size() >= allowed) return false;
        queue_.push_back(PendingFolder{std::move(child), path, depth});
        queued_.store(queue_.size(), std::memory_order_relaxed);
        if (idle_ >= queue_.size()) {
            if (can_take()) cv_.notify_one();
        } else if (threads_.size() + 1 < allowed) {
            // Nobody waits for it: one more thread. Without one (the system
            // has none to give), the folder is walked once a thread that
            // walks now is done, as the calling thread serves to the end.
            start_thread();
        }
        return true;
    }

    bool paced() const { return static_cast<bool>(pace_); }

    // A walking thread has walked `entries` more: the pace is told, by the
    // first thread to come by while nobody else tells it.
    void report(std::uint64_t entries) {
        unreported_.fetch_add(entries, std::memory_order_relaxed);
        if (!paced_.load(std::memory_order_relaxed)) return;
        std::unique_lock pace_lock(pace_mutex_, std::try_to_lock);
        if (!pace_lock.owns_lock()) return;
        const std::uint64_t walked = unreported_.exchange(0, std::memory_order_relaxed);
        const unsigned walking = running_.load(std::memory_order_relaxed);
        const unsigned allowed = std::clamp(pace_(walked, walking), 1u, most_);
        std::lock_guard lock(mutex_);
        const unsigned before = allowed_.load(std::memory_order_relaxed);
        if (allowed == before) return;
        allowed_.store(allowed, std::memory_order_relaxed);
        if (allowed > before) {
            resume_cv_.notify_all();
            cv_.notify_all();
            // Folders wait and nobody is idle to take them: threads for them.
            for (std::size_t waiting = queue_.size(); waiting > idle_ && threads_.size() + 1 < allowed;
                 --waiting)
                if (!start_thread()) break;
        }
    }

    // More walk than are allowed now: this thread waits at its entry until
    // one of the others is done or more are allowed.
    bool over_allowed() const {
        return running_.load(std::memory_order_relaxed) > allowed_.load(std::memory_order_relaxed);
    }
    void pause() {
        std::unique_lock lock(mutex_);
        if (over() || running_ <= allowed_.load(std::memory_order_relaxed)) return;
        running_.fetch_sub(1, std::memory_order_relaxed);
        ++paused_;
        if (auto hook = g_pause_hook.load(std::memory_order_relaxed)) hook();
        resume_cv_.wait(lock, [&] { return over() || running_ < allowed_.load(std::memory_order_relaxed); });
        --paused_;
        running_.fetch_add(1, std::memory_order_relaxed);
    }

private:
    // Under mutex_: an idle thread may take a waiting folder. Threads that
    // wait in the middle of their own folders go first.
    bool can_take() const {
        return paused_ == 0 &&
               running_.load(std::memory_order_relaxed) < allowed_.load(std::memory_order_relaxed);
    }

    // Under mutex_: one more thread, when the system has one to give.
    bool start_thread() {
        try {
            const unsigned worker = static_cast<unsigned>(threads_.size()) + 1;
            threads_.emplace_back([this, worker] {
                Walker w(opt_, excluded_, nullptr, &visit_, this, worker);
                serve(w);
            });
            started_.store(true, std::memory_order_relaxed);
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    // Walks the folders others left until none is left anywhere or the walk is over.
    void serve(Walker& w) {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!over() && (queue_.empty() || !can_take()) && busy_ > 0) {
                ++idle_;
                cv_.wait(lock);
                --idle_;
            }
            if (over() || queue_.empty()) return;
            if (!can_take()) continue;  // busy_ is 0 only with nothing queued
            PendingFolder job = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_relaxed);
            ++busy_;
            running_.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            walk_job(w, job.folder, std::move(job.path), job.depth);
            lock.lock();
        }
    }

    // Walks one folder on this thread (busy_ and running_ count it already).
    // Whatever ended the walk in it has ended it for the team already; an
    // exception from anywhere but the visitor ends it here.
    void walk_job(Walker& w, fs::WalkFolder& folder, std::string path, int depth) {
        try {
            w.buf_ = std::move(path);
            w.walk(folder, depth);
        } catch (...) {
            end(WalkStatus::Completed, std::current_exception());
        }
        folder.close();
        std::lock_guard lock(mutex_);
        --busy_;
        running_.fetch_sub(1, std::memory_order_relaxed);
        if (busy_ == 0 && queue_.empty()) {
            cv_.notify_all();
        } else if (paused_ > 0) {
            if (running_ < allowed_.load(std::memory_order_relaxed)) resume_cv_.notify_one();
        } else if (!queue_.empty() && can_take()) {
            cv_.notify_one();
        }
    }

    const WalkOptions& opt_;
    const std::vector<fs::WalkIdentity>& excluded_;
    const SharedWalkVisitor& visit_;
    const unsigned most_;
    const std::uint64_t before_threads_;
    const WalkPace& pace_;

    std::mutex mutex_;
    std::condition_variable cv_;         // idle threads
    std::condition_variable resume_cv_;  // threads waiting in their folders
    std::deque<PendingFolder> queue_;
    unsigned busy_ = 0;                 // threads walking a folder, waiting ones among them
    std::atomic<unsigned> running_{0};  // of those, the ones not waiting; set under mutex_
    unsigned paused_ = 0;               // threads waiting in their folders
    unsigned idle_ = 0;                 // threads waiting for a folder
    std::atomic<unsigned> allowed_;     // threads that may walk; set under mutex_
    std::vector<std::thread> threads_;  // besides the calling one; grown under mutex_ before over_
    WalkStatus status_ = WalkStatus::Completed;
    std::exception_ptr error_;
    std::atomic<bool> over_{false};  // set under mutex_
    std::atomic<bool> started_{false};
    std::atomic<bool> paced_{false};  // the pace has been asked
    std::atomic<std::size_t> queued_{0};
    std::mutex pace_mutex_;  // held by the thread that asks the pace
    std::atomic<std::uint64_t> unreported_{0};
};

WalkAction Walker::call_shared(const WalkEntry& e) const {
    if (!team_) return (*shared_visit_)(e, worker_);
    try {
        return (*shared_visit_)(e, worker_);
    } catch (...) {
        // Ended before this thread climbs out of its folders, so the others
        // stop at their next entry as they do for Stop.
        team_->end(WalkStatus::Completed, std::current_exception());
        throw;
    }
}

bool Walker::finish(WalkStatus why) {
    status_ = why;
    // The other threads stop at their next entry, not once this one has
    // climbed back out of its folders.
    if (team_) team_->end(why, nullptr);
    return false;
}

bool Walker::walk(fs::WalkFolder& dir, int depth) {
    std::vector<fs::ListedEntry> raw;
    dir.list(raw);
    bool go_on = true;
    Held held;
    const bool paced = team_ && team_->paced();
    for (const auto& r : raw) {
        if (cancelled()) {
            go_on = finish(WalkStatus::Cancelled);
            break;
        }
        if (team_ && team_->over()) {
            go_on = false;
            break;
        }
        if (paced) {
            if (++unreported_ >= 32) team_->report(std::exchange(unreported_, 0));
            if (team_->over_allowed()) team_->pause();
            if (team_->over()) {
                go_on = false;
                break;
            }
        }
        const size_t base = buf_.size();
        buf_ += fs::kWalkSeparator;
        buf_ += r.name;
        bool ok = visit_entry(dir, r, depth, held);
        buf_.resize(base);
        if (!ok) {
            go_on = false;
            break;
        }
    }
    dir.close();
    if (!go_on || !held.set) return go_on;
    // The last sub-folder: this thread walks it, its parent closed.
    buf_ = std::move(held.path);
    return walk(held.folder, depth + 1);
}

bool Walker::enter_held(Held& held, int depth) {
    held.set = false;
    if (team_->offer(held.folder, held.path, depth + 1, visited_)) return true;
    std::string here = std::exchange(buf_, std::move(held.path));
    const bool go_on = walk(held.folder, depth + 1);
    buf_ = std::move(here);
    return go_on;
}

bool Walker::visit_entry(fs::WalkFolder& dir, const fs::ListedEntry& r, int depth, Held& held) {
    ++visited_;
    if (faults_ && fs::injected_fault(path_from_utf8(std::string_view(buf_)), fs::FsOp::Read)) return true;

    fs::EntryStat st;
    bool have_stat = false;
    WalkKind kind;
    if (r.kind == fs::FileKind::Missing) {  // the listing did not tell
        if (!dir.examine(r, st, opt_.file_identity)) return true;
        have_stat = true;
        kind = walk_kind(st.kind);
    } else {
        kind = walk_kind(r.kind);
    }

    if (kind == WalkKind::Directory) {
        // The sub-folder listed before this one is entered first, so that a
        // walking thread holds no more than one folder open a level besides
        // the one it lists.
        if (team_ && held.set && !enter_held(held, depth)) return false;
        fs::WalkFolder child;
        fs::WalkIdentity id;
        // Vanished, unreadable, replaced by something else, or no
        // descriptor left: skip it.
        if (!dir.open_child(r, child) || !child.identity(id) || is_excluded(excluded_, id)) return true;
        WalkEntry e;
        e.kind = WalkKind::Directory;
        e.device = id.device;
        e.inode = id.inode;
        if (!opt_.contents_first) {
            fill(e, r, depth, dir);
            WalkAction a = call(e);
            if (a == WalkAction::Stop) return finish(WalkStatus::Stopped);
            if (a == WalkAction::SkipDirectory) return true;
            if (!team_) return walk(child, depth + 1);
            held.folder = std::move(child);
            held.path = buf_;
            held.set = true;
            return true;
        }
        if (!walk(child, depth + 1)) return false;
        if (cancelled()) return finish(WalkStatus::Cancelled);
        fill(e, r, depth, dir);
        if (call(e) == WalkAction::Stop) return finish(WalkStatus::Stopped);
        return true;
    }

    WalkEntry e;
    e.kind = kind;
    e.inode = r.inode;
    if (!have_stat && (opt_.stat_files || kind != WalkKind::Regular)) {
        // Files need their size; links and special files their identity.
        if (!dir.examine(r, st, opt_.file_identity)) return true;
        have_stat = true;
        WalkKind now = walk_kind(st.kind);
        if (now == WalkKind::Directory) return true;  // swapped for a folder meanwhile
        e.kind = kind = now;
    }
    if (have_stat) {
        e.device = st.id.device;
        e.inode = st.id.inode;
        if (kind == WalkKind::Regular) e.size = st.size;
    }
    fill(e, r, depth, dir);
    if (call(e) == WalkAction::Stop) return finish(WalkStatus::Stopped);
    return true;
}

// Opens the walk's root into `dir`; a status when there is nothing to walk.
std::optional<WalkStatus> open_walk_root(const std::filesystem::path& root, const WalkOptions& options,
                                         const std::vector<fs::WalkIdentity>& excluded, fs::WalkFolder& dir,
                                         std::string& text) {
    if (fs::faults_installed() && fs::injected_fault(root, fs::FsOp::Read)) return WalkStatus::RootUnreadable;
    switch (dir.open_root(root, options.follow_root_link, text)) {
        case fs::WalkRootStatus::Open:
            break;
        case fs::WalkRootStatus::Missing:
            return WalkStatus::RootMissing;
        case fs::WalkRootStatus::NotDirectory:
            return WalkStatus::RootNotDirectory;
        case fs::WalkRootStatus::Unreadable:
            return WalkStatus::RootUnreadable;
    }
    if (options.cancel && options.cancel->load(std::memory_order_relaxed)) return WalkStatus::Cancelled;
    fs::WalkIdentity id;
    if (dir.identity(id) && is_excluded(excluded, id)) return WalkStatus::Completed;
    return std::nullopt;
}

}  // namespace

void set_walk_protected_dir(std::optional<std::filesystem::path> dir) {
    std::lock_guard lock(g_protected_mutex);
    g_protected_dir = std::move(dir);
}

std::filesystem::path walk_protected_dir() {
    {
        std::lock_guard lock(g_protected_mutex);
        if (g_protected_dir) return *g_protected_dir;
    }
    return data_root_dir();
}

WalkStatus walk_directory(const std::filesystem::path& root, const WalkOptions& options,
                          const WalkVisitor& visit) {
    const std::vector<fs::WalkIdentity> excluded = excluded_identities(options);
    fs::WalkFolder dir;
    std::string text;
    if (auto status = open_walk_root(root, options, excluded, dir, text)) return *status;
    Walker w(options, excluded, &visit, nullptr, nullptr, 0);
    w.buf_ = std::move(text);
    w.walk(dir, 1);
    return w.status_;
}

WalkStatus walk_directory_shared(const std::filesystem::path& root, const WalkOptions& options,
                                 unsigned threads, const SharedWalkVisitor& visit, unsigned* threads_used,
                                 const WalkPace& pace) {
    if (threads_used) *threads_used = 1;
    const std::vector<fs::WalkIdentity> excluded = excluded_identities(options);
    fs::WalkFolder dir;
    std::string text;
    if (auto status = open_walk_root(root, options, excluded, dir, text)) return *status;
    if (threads <= 1 || options.contents_first) {
        Walker w(options, excluded, nullptr, &visit, nullptr, 0);
        w.buf_ = std::move(text);
        w.walk(dir, 1);
        return w.status_;
    }
    WalkTeam team(options, excluded, visit, threads, pace);
    return team.run(dir, std::move(text), threads_used);
}

void set_walk_entries_before_threads_for_testing(std::uint64_t entries) {
    g_entries_before_threads.store(entries == 0 ? kEntriesBeforeThreads : entries);
}

void set_walk_end_hook_for_testing(void (*hook)()) {
    g_end_hook.store(hook);
}

void set_walk_pause_hook_for_testing(void (*hook)()) {
    g_pause_hook.store(hook);
}

}  // namespace brenvo
