#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8_path.h"
#include "support.h"
#include "system/dir_walker.h"

namespace brenvo::shared_walk {
namespace {

using test::make_folder_link;
using test::TempDir;
using test::write_file;

// One line per visit, "path kind size device inode depth" with the path
// below `root` and "/" between names, sorted: a folder walked twice shows
// its entries twice.
std::string visit_line(const WalkEntry& e, const std::filesystem::path& root) {
    std::string rel = path_to_utf8(path_from_utf8(e.path_text).lexically_relative(root));
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return rel + " " + std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.size) + " " +
           std::to_string(e.device) + " " + std::to_string(e.inode) + " " + std::to_string(e.depth);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string r;
    for (const auto& l : lines) r += l + "\n";
    return r;
}

// Waits for `flag` while other threads of the walk go on; false when it is
// still unset after 20 s. A watchdog, not a pace: a walk whose threads never
// get there fails the test instead of hanging it.
bool wait_for(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// What the one-thread walk and the shared one at 1, 3 and 8 threads visit
// below `root` differs in: empty when they visit the same entries, and the
// one-thread walk visits exactly `expected` (paths, sorted). In each shared
// walk the calling thread waits, at its first entry below the top, until
// another thread has visited one, so folders are walked by other threads
// however fast the calling one is; and which thread walks which folder
// changes from one walk to the next, so each runs ten times.
std::string walk_differences(const std::filesystem::path& root, const WalkOptions& options,
                             const std::vector<std::string>& expected) {
    std::vector<std::string> one, paths;
    walk_directory(root, options, [&](const WalkEntry& e) {
        one.push_back(visit_line(e, root));
        paths.push_back(one.back().substr(0, one.back().find(' ')));
        return WalkAction::Continue;
    });
    std::sort(one.begin(), one.end());
    std::sort(paths.begin(), paths.end());
    std::string out;
    if (paths != expected) out += "the one-thread walk visits:\n" + joined(paths);
    for (unsigned threads : {1u, 3u, 8u}) {
        for (int round = 0; round < 10; ++round) {
            std::vector<std::vector<std::string>> found(threads);
            std::atomic<bool> others{false};
            bool alone = false;
            const WalkStatus status =
                walk_directory_shared(root, options, threads, [&](const WalkEntry& e, unsigned worker) {
                    found.at(worker).push_back(visit_line(e, root));
                    if (worker != 0) {
                        others = true;
                    } else if (threads > 1 && e.depth > 1 && !alone) {
                        alone = !wait_for(others);
                    }
                    return WalkAction::Continue;
                });
            std::vector<std::string> all;
            for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
            std::sort(all.begin(), all.end());
            const std::string at = std::to_string(threads) + " threads: ";
            if (status != WalkStatus::Completed) out += at + "not completed\n";
            if (alone) out += at + "no other thread visited an entry\n";
            if (all != one) out += at + "visited\n" + joined(all) + "instead of\n" + joined(one);
            if (!out.empty()) return out;
        }
    }
    return out;
}

// What a walk on two threads did otherwise than complete on both, the
// threads visiting `found`, what the one-thread walk visits (`one`): empty
// when nothing.
std::string two_thread_differences(WalkStatus status, unsigned used,
                                   const std::vector<std::string> (&found)[2],
                                   const std::vector<std::string>& one) {
    std::vector<std::string> all(found[0]);
    all.insert(all.end(), found[1].begin(), found[1].end());
    std::sort(all.begin(), all.end());
    std::string out;
    if (status != WalkStatus::Completed) out += "not completed\n";
    if (used != 2) out += std::to_string(used) + " threads walked\n";
    if (all != one) out += "visited\n" + joined(all) + "instead of\n" + joined(one);
    return out;
}

// Waits for `done` to hold, as wait_for does.
bool wait_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

std::atomic<unsigned> g_pauses{0};
// Set on a thread once it has begun to wait in a paced walk.
thread_local bool t_paused = false;
void count_pause() {
    ++g_pauses;
    t_paused = true;
}
// Which walking thread this is, as its last visit told (-1 before any).
thread_local int t_worker = -1;

class SharedWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_walk_entries_before_threads_for_testing(1);
        set_walk_protected_dir(tmp / "data");
    }
    void TearDown() override {
        set_walk_entries_before_threads_for_testing(0);
        set_walk_end_hook_for_testing(nullptr);
        set_walk_pause_hook_for_testing(nullptr);
        set_walk_protected_dir({});
    }

    // Nested folders, one left out by the options and the program's data
    // root among them, and (where the system makes them) a link to a folder
    // elsewhere and a link back up to the root.
    std::vector<std::string> lay_out(const std::filesystem::path& root) {
        std::vector<std::string> expected{"a.txt",          "empty",  "left-out",  "d1",
                                          "d1/f1",          "d1/sub", "d1/sub/f2", "d1/sub/deep",
                                          "d1/sub/deep/f3", "data"};
        write_file(root / "a.txt", "12345");
        std::filesystem::create_directories(root / "empty");
        write_file(root / "d1" / "f1", std::string(10, '1'));
        write_file(root / "d1" / "sub" / "f2", std::string(20, '2'));
        write_file(root / "d1" / "sub" / "deep" / "f3", std::string(30, '3'));
        for (const char* d : {"d2", "d3", "d4", "d5"}) {
            expected.insert(expected.end(), {d, std::string(d) + "/g", std::string(d) + "/inner",
                                             std::string(d) + "/inner/h"});
            write_file(root / d / "g", d);
            write_file(root / d / "inner" / "h", std::string(d) + "h");
        }
        // Named in the options, and the program's data root, deep down where
        // another thread than the calling one comes across them.
        write_file(root / "d2" / "inner" / "skip" / "hidden", "x");
        write_file(root / "d3" / "data" / "quarantined", "x");
        excluded = root / "d2" / "inner" / "skip";
        set_walk_protected_dir(root / "d3" / "data");
        // "left-out" and "data" at the top are plain folders of those names.
        write_file(root / "left-out" / "kept", "k");
        write_file(root / "data" / "kept", "k");
        expected.insert(expected.end(), {"left-out/kept", "data/kept"});
        write_file(outside / "secret", "s");
        if (make_folder_link(outside, root / "d4" / "to-outside")) expected.push_back("d4/to-outside");
        if (make_folder_link(root, root / "d5" / "inner" / "loop")) expected.push_back("d5/inner/loop");
        std::sort(expected.begin(), expected.end());
        return expected;
    }

    // Two folders of 400 files below `root`; what the one-thread walk visits there.
    std::vector<std::string> lay_out_two_folders(const std::filesystem::path& root) const {
        for (const char* d : {"a", "b"})
            for (int i = 0; i < 400; ++i) write_file(root / d / ("f" + std::to_string(i)), "x");
        std::vector<std::string> one;
        walk_directory(root, options(), [&](const WalkEntry& e) {
            one.push_back(visit_line(e, root));
            return WalkAction::Continue;
        });
        std::sort(one.begin(), one.end());
        return one;
    }

    WalkOptions options() const {
        WalkOptions o;
        o.excluded = {excluded};
        o.fill_path = false;
        return o;
    }

    TempDir tmp;
    std::filesystem::path outside = tmp / "outside";
    std::filesystem::path excluded;
};

TEST_F(SharedWalkTest, VisitsWhatTheOneThreadWalkVisits) {
    const auto root = tmp / "root";
    const auto expected = lay_out(root);
    EXPECT_EQ(walk_differences(root, options(), expected), "");
}

#ifndef _WIN32
// A folder mounted below the root is another file system's content, on every
// thread: neither walk enters it.
TEST_F(SharedWalkTest, LeavesAMountBelowTheRootOnEveryThread) {
    const auto root = tmp / "root";
    const auto expected = lay_out(root);
    // One in every folder that holds anything, so whichever thread walks a
    // folder meets one.
    std::vector<std::string> mounts{"mnt"};
    for (const char* d : {"d1", "d1/sub", "d1/sub/deep", "d2", "d2/inner", "d3", "d3/inner", "d4", "d4/inner",
                          "d5", "d5/inner", "left-out", "data"})
        mounts.push_back(std::string(d) + "/mnt");
    for (const auto& d : mounts) std::filesystem::create_directories(root / d);
    const std::string report = test::in_private_mount_namespace([&]() -> std::string {
        for (const auto& d : mounts)
            if (::mount(outside.c_str(), (root / d).c_str(), nullptr, MS_BIND, nullptr) != 0)
                return std::string("SKIP: no bind mount: ") + std::strerror(errno);
        return walk_differences(root, options(), expected);
    });
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, "");
}
#endif

#ifndef _WIN32
// A folder swapped for a link to elsewhere once it was opened, while it waits
// for a thread: what is walked is the folder that was opened, never what its
// path now leads to. (On Windows a folder is named by its path, held by no
// handle, so there the walk has nothing of the opened folder to keep to.)
TEST_F(SharedWalkTest, WalksTheFolderItOpenedNotWhatItsPathLeadsToLater) {
    const auto root = tmp / "root";
    std::vector<std::string> expected;
    for (const char* d : {"d1", "d2", "d3", "d4"}) {
        write_file(root / d / "own", d);
        expected.insert(expected.end(), {d, std::string(d) + "/own"});
    }
    write_file(outside / "secret", "s");
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<std::vector<std::string>> found(threads);
        int swapped = 0;
        const WalkStatus status =
            walk_directory_shared(root, options(), threads, [&](const WalkEntry& e, unsigned worker) {
                // Folders are visited before they are walked or handed on: each
                // top folder is renamed away and a link to `outside` takes its name.
                if (e.depth == 1) {
                    const std::filesystem::path at = path_from_utf8(e.path_text);
                    std::filesystem::rename(at, tmp / ("moved-" + std::to_string(threads) + e.name));
                    if (make_folder_link(outside, at)) ++swapped;
                }
                found.at(worker).push_back(
                    path_to_utf8(path_from_utf8(e.path_text).lexically_relative(root)));
                return WalkAction::Continue;
            });
        ASSERT_EQ(swapped, 4) << "this system makes no links to folders";
        std::vector<std::string> all;
        for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(status, WalkStatus::Completed);
        EXPECT_EQ(all, expected) << threads << " threads";
        // Back as it was for the next round.
        for (const char* d : {"d1", "d2", "d3", "d4"}) {
            std::filesystem::remove(root / d);
            std::filesystem::rename(tmp / ("moved-" + std::to_string(threads) + d), root / d);
        }
    }
}
#endif

// Counts the walking threads that have ended: each one's copy is destroyed
// as the thread ends, before its join returns.
struct ThreadEndCounter {
    std::atomic<unsigned>* ended = nullptr;
    ~ThreadEndCounter() {
        if (ended) ++*ended;
    }
};
thread_local ThreadEndCounter t_end_counter;
#ifdef _WIN32
// The Windows build's threads (mingw's) destroy their thread_local objects
// after a join on them has returned, so there the count tells nothing.
constexpr bool kThreadEndsCounted = false;
#else
constexpr bool kThreadEndsCounted = true;
#endif

struct Boom : std::runtime_error {
    Boom() : std::runtime_error("boom") {}
};

enum class Ending { Stop, Cancel, Throw };

// Set once the walk has ended, by the walk itself (the end seam).
std::atomic<bool> g_walk_ended{false};

// Every other thread is held in the visit of its first entry while the
// calling thread ends the walk, and let go once the walk has ended: none may
// then visit another entry, and the call returns (or throws) only after they
// have all ended.
TEST_F(SharedWalkTest, StopCancellationAndAThrowingVisitorEndEveryThread) {
    const auto root = tmp / "root";
    // More folders than the threads take and the queue holds, so the calling
    // thread walks one of them itself.
    for (int d = 0; d < 20; ++d)
        for (int f = 0; f < 20; ++f)
            write_file(root / ("d" + std::to_string(d)) / ("f" + std::to_string(f)), "x");
    set_walk_end_hook_for_testing([] { g_walk_ended = true; });
    const struct {
        Ending how;
        unsigned threads;
        WalkStatus status;
    } cases[] = {
        {Ending::Stop, 3, WalkStatus::Stopped},     {Ending::Stop, 8, WalkStatus::Stopped},
        {Ending::Cancel, 3, WalkStatus::Cancelled}, {Ending::Cancel, 8, WalkStatus::Cancelled},
        {Ending::Throw, 3, WalkStatus::Completed},  {Ending::Throw, 8, WalkStatus::Completed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.how)) + " with " + std::to_string(c.threads) +
                     " threads");
        g_walk_ended = false;
        std::atomic<bool> cancel{false}, all_held{false}, stuck{false};
        std::atomic<unsigned> held{0}, late{0}, ended{0};
        WalkOptions opt = options();
        opt.cancel = &cancel;
        unsigned used = 0;
        bool thrown = false;
        WalkStatus status = WalkStatus::Completed;
        try {
            status = walk_directory_shared(
                root, opt, c.threads,
                [&](const WalkEntry& e, unsigned worker) {
                    if (g_walk_ended) {
                        ++late;
                        return WalkAction::Continue;
                    }
                    if (worker != 0) {
                        if (kThreadEndsCounted) t_end_counter.ended = &ended;
                        if (++held == c.threads - 1) all_held = true;
                        if (!wait_for(g_walk_ended)) stuck = true;
                        return WalkAction::Continue;
                    }
                    if (e.depth == 1) return WalkAction::Continue;  // each top folder offered in turn
                    if (held < c.threads - 1 && !wait_for(all_held)) stuck = true;
                    if (c.how == Ending::Cancel) cancel = true;
                    if (c.how == Ending::Throw) throw Boom();
                    return c.how == Ending::Stop ? WalkAction::Stop : WalkAction::Continue;
                },
                &used);
        } catch (const Boom&) {
            thrown = true;
            if (kThreadEndsCounted) {
                EXPECT_EQ(ended.load(), c.threads - 1) << "a thread outlived the throw";
            }
        }
        EXPECT_EQ(thrown, c.how == Ending::Throw);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(used, c.threads);
        if (kThreadEndsCounted) {
            EXPECT_EQ(ended.load(), c.threads - 1);
        }
        EXPECT_EQ(late.load(), 0u);
        EXPECT_FALSE(stuck) << "the threads were never all held, or the walk never ended";
    }
}

// Two folders of 400 files, walked by two threads: the pace allows both,
// then one, then both again. Once one is allowed, the thread beyond it waits
// at its next entry while the other walks on; once two are, it walks again
// before the other is done.
TEST_F(SharedWalkTest, APacedWalkHoldsTheThreadsBeyondItsCountAndResumesThemWhenMoreAreAllowed) {
    const auto root = tmp / "root";
    const std::vector<std::string> one = lay_out_two_folders(root);

    g_pauses = 0;
    set_walk_pause_hook_for_testing(&count_pause);
    // What the pace says: two until `lower`; then one (and from its next
    // call on, one is in effect: `one_only`); two again once `raise`.
    std::atomic<bool> lower{false}, lowered{false}, one_only{false}, raise{false}, raised{false};
    std::atomic<unsigned> files[2] = {}, at_raise[2] = {};  // files each thread visited
    const WalkPace pace = [&](std::uint64_t, unsigned) -> unsigned {
        if (raise) {
            if (!raised) {
                at_raise[0] = files[0].load();
                at_raise[1] = files[1].load();
            }
            raised = true;
            return 2;
        }
        if (lowered) {
            one_only = true;
            return 1;
        }
        if (lower) {
            lowered = true;
            return 1;
        }
        return 2;
    };
    std::vector<std::string> found[2];
    std::atomic<unsigned> at_one[2] = {}, there{0}, all_files{0};
    std::atomic<bool> both_there{false}, first_beyond{false}, resume_seen{false};
    std::atomic<int> walker{-1};  // the thread that walked on once one was allowed
    std::atomic<bool> stuck{false}, both_walked_on{false}, not_resumed{false};
    unsigned used = 0;
    const WalkStatus status = walk_directory_shared(
        root, options(), 2,
        [&](const WalkEntry& e, unsigned worker) {
            found[worker].push_back(visit_line(e, root));
            if (e.kind != WalkKind::Regular) return WalkAction::Continue;
            const unsigned other = 1 - worker;
            if (files[worker]++ == 0) {
                // Both threads at their files before the pace lowers.
                if (++there == 2) both_there = true;
                if (!wait_for(both_there)) stuck = true;
            }
            if (++all_files == 8) lower = true;
            // A thread's second entry with one in effect: it was allowed on
            // past the one before. The other one waits by now.
            if (one_only && ++at_one[worker] >= 2 && !first_beyond.exchange(true)) {
                walker = static_cast<int>(worker);
                if (!wait_until([&] { return g_pauses > 0 || at_one[other] >= 2; })) stuck = true;
                if (at_one[other] >= 2) both_walked_on = true;
                raise = true;
            }
            // Two allowed again: the other one walks on while this one waits
            // (or has walked on already).
            if (raised && walker == static_cast<int>(worker) && !resume_seen.exchange(true))
                if (!wait_until([&] { return files[other] > at_raise[other]; })) not_resumed = true;
            return WalkAction::Continue;
        },
        &used, pace);
    EXPECT_EQ(two_thread_differences(status, used, found, one), "");
    EXPECT_FALSE(stuck) << "the threads never met, or one never waited";
    EXPECT_TRUE(first_beyond) << "one was never in effect";
    EXPECT_FALSE(both_walked_on) << "both threads walked on with one allowed";
    EXPECT_GE(g_pauses.load(), 1u);
    EXPECT_TRUE(resume_seen) << "two were never allowed again";
    EXPECT_FALSE(not_resumed) << "the waiting thread did not walk on once two were allowed";
}

// Whatever counts the pace gives, in and out of range, a paced walk visits
// what the one-thread walk visits; the pace is asked by one thread at a
// time and told how many walk, at least the one asking and at most all.
TEST_F(SharedWalkTest, APacedWalkVisitsWhatTheOneThreadWalkVisitsWhateverThePaceSays) {
    const auto root = tmp / "root";
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 3; ++s)
            for (int f = 0; f < 30; ++f)
                write_file(
                    root / ("d" + std::to_string(d)) / ("s" + std::to_string(s)) / ("f" + std::to_string(f)),
                    "x");
    std::vector<std::string> one;
    walk_directory(root, options(), [&](const WalkEntry& e) {
        one.push_back(visit_line(e, root));
        return WalkAction::Continue;
    });
    std::sort(one.begin(), one.end());
    constexpr unsigned kThreads = 8;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const unsigned script[] = {8, 1, 3, 0, 100, 2, 8, 1};
        std::atomic<bool> in_pace{false}, at_once{false}, miscounted{false};
        std::atomic<unsigned> calls{0};
        const WalkPace pace = [&](std::uint64_t, unsigned walking) {
            if (in_pace.exchange(true)) at_once = true;
            if (walking == 0 || walking > kThreads) miscounted = true;
            const unsigned n = script[calls++ % std::size(script)];
            in_pace = false;
            return n;
        };
        std::vector<std::vector<std::string>> found(kThreads);
        const WalkStatus status = walk_directory_shared(
            root, options(), kThreads,
            [&](const WalkEntry& e, unsigned worker) {
                found.at(worker).push_back(visit_line(e, root));
                return WalkAction::Continue;
            },
            nullptr, pace);
        std::vector<std::string> all;
        for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(status, WalkStatus::Completed);
        EXPECT_EQ(all, one);
        EXPECT_GE(calls.load(), 1u);
        EXPECT_FALSE(at_once);
        EXPECT_FALSE(miscounted);
    }
}

// The two folders of lay_out_two_folders walked by two threads with `pace`:
// each thread waits at its first file until both are there (`met`), and
// `at_file` is told of each file from then on, with how many files the
// thread visited before it. t_worker tells the thread visiting, and the pace
// which thread asks once they have met.
struct TwoThreadWalk {
    std::atomic<bool> met{false};
    std::atomic<unsigned> files[2] = {};

    // What the walk did otherwise than walk what the one-thread walk visits
    // (`one`), both threads meeting, to the end: empty when nothing.
    std::string run(const std::filesystem::path& root, const WalkOptions& options,
                    const std::vector<std::string>& one, const WalkPace& pace,
                    const std::function<void(unsigned worker, unsigned before)>& at_file) {
        std::vector<std::string> found[2];
        std::atomic<unsigned> there{0};
        std::atomic<bool> apart{false};
        unsigned used = 0;
        const WalkStatus status = walk_directory_shared(
            root, options, 2,
            [&](const WalkEntry& e, unsigned worker) {
                t_worker = static_cast<int>(worker);
                found[worker].push_back(visit_line(e, root));
                if (e.kind != WalkKind::Regular) return WalkAction::Continue;
                const unsigned before = files[worker]++;
                if (before == 0) {
                    if (++there == 2) met = true;
                    if (!wait_for(met)) apart = true;
                }
                at_file(worker, before);
                return WalkAction::Continue;
            },
            &used, pace);
        t_worker = -1;
        return (apart ? "the threads never met\n" : "") + two_thread_differences(status, used, found, one);
    }
};

// Two threads, then one allowed: the thread beyond it begins to wait (the
// pause seam) and visits nothing until the pace allows two again, which it
// does only once it has been told that one walks. The pace is told so at its
// second call after the wait began: the first one's report takes the walk's
// lock after the waiting thread has left it, so the second sees what that
// thread did. A thread that waited only until no more walked than allowed
// would walk on at once, two with one allowed: it or the other one, beyond
// the count then, visits an entry before the count goes up.
TEST_F(SharedWalkTest, AThreadBeyondThePacedCountWaitsUntilMoreAreAllowed) {
    const auto root = tmp / "root";
    const std::vector<std::string> one = lay_out_two_folders(root);
    g_pauses = 0;
    t_paused = false;
    set_walk_pause_hook_for_testing(&count_pause);
    TwoThreadWalk walk;
    std::atomic<bool> lowered{false}, raised{false}, early{false}, stuck{false};
    std::atomic<unsigned> since_wait{0}, walking_at_raise{0};
    const WalkPace pace = [&](std::uint64_t, unsigned walking) -> unsigned {
        // Two until both threads are at their files.
        if (!walk.met || raised) return 2;
        lowered = true;
        if (g_pauses == 0 || ++since_wait < 2) return 1;
        walking_at_raise = walking;
        raised = true;
        return 2;
    };
    const std::string differences = walk.run(root, options(), one, pace, [&](unsigned, unsigned) {
        if (t_paused && !raised) early = true;
        // One allowed: the thread that walks on goes no further until the
        // other has begun to wait, so that its folder outlasts the wait.
        if (lowered && !wait_until([] { return g_pauses > 0; })) stuck = true;
    });
    t_paused = false;
    EXPECT_EQ(differences, "");
    EXPECT_FALSE(stuck) << "neither thread waited";
    EXPECT_GE(g_pauses.load(), 1u);
    EXPECT_FALSE(early) << "a thread walked on beyond the count before more were allowed";
    EXPECT_TRUE(raised) << "the pace was never asked once a thread waited";
    EXPECT_EQ(walking_at_raise.load(), 1u) << "the pace was told more walk than it allowed";
}

// While one thread is in the pace, the other one's reports are turned away:
// the pace holds the first thread until the other has walked 33 more files,
// past at least one report, or has come into the pace too. A thread never
// goes past its hundredth file before the pace is held, so the other one has
// files left to walk while it is.
TEST_F(SharedWalkTest, APacedWalkAsksThePaceFromOneThreadAtATime) {
    const auto root = tmp / "root";
    const std::vector<std::string> one = lay_out_two_folders(root);
    TwoThreadWalk walk;
    std::atomic<bool> held{false}, holding{false}, at_once{false}, stuck{false};
    std::atomic<unsigned> inside{0};
    const WalkPace pace = [&](std::uint64_t, unsigned) -> unsigned {
        if (++inside > 1) at_once = true;
        if (walk.met && !held.exchange(true)) {
            const unsigned other = t_worker == 0 ? 1 : 0;
            const unsigned from = walk.files[other];
            holding = true;
            if (!wait_until([&] { return at_once || walk.files[other] >= from + 33; })) stuck = true;
        }
        --inside;
        return 2;
    };
    const std::string differences = walk.run(root, options(), one, pace, [&](unsigned, unsigned before) {
        if (before == 100 && !wait_for(holding)) stuck = true;
    });
    EXPECT_EQ(differences, "");
    EXPECT_FALSE(stuck) << "the other thread never walked on";
    EXPECT_TRUE(held) << "the pace was never asked once both threads walked";
    EXPECT_FALSE(at_once) << "the pace was asked by two threads at once";
}

}  // namespace
}  // namespace brenvo::shared_walk
