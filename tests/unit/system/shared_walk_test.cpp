#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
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

class SharedWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_walk_entries_before_threads_for_testing(1);
        set_walk_protected_dir(tmp / "data");
    }
    void TearDown() override {
        set_walk_entries_before_threads_for_testing(0);
        set_walk_end_hook_for_testing(nullptr);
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

}  // namespace
}  // namespace brenvo::shared_walk
