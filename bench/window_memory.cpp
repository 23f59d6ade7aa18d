// What the program keeps resident through a session of long actions on a
// large profile, on the program's own window (the Qt adapter, its models, the
// QML pages and Qt's loop, offscreen with the software renderer), each action
// fired through the window's callbacks as its buttons fire them:
//
//   idle, the duplicate scan with its results shown, leaving the page, the
//   deletion of every copy, a junk scan and its clean
//
// After each step (and a few seconds for what is freed on threads of its
// own) it prints the resident memory, the heap in use (what the allocator has
// handed out and not had back: what the live state holds) and the resident
// memory beyond the idle figure and the growth of the heap in use, which is
// memory the program no longer uses and did not give back. The goal is at
// most 20 MB of that after each long action.
//
//   bench_window_memory [--copies N] [--junk N] [--settle S] [--trim] [--make-only] [folder]
//
// --make-only: makes the profile in `folder` and ends, for the same steps by
// hand in the program itself (scripts/run --profile folder).
//
// --trim: after each step's figures, trims the heap itself (glibc's
// malloc_trim) and prints what that gave back: the part of what stayed that
// was the allocator's free memory, not another kind of memory. It changes
// what later steps start from, so its figures are not the program's.
//
// The profile (a Windows profile as the sample program lays it out, made in
// `folder`, or a new folder removed at the end; a folder that holds it
// already is used as it is): N + 1 empty files in the user's documents (one
// duplicate group, N copies; default 200,000) and 20,000 files of lengths
// of their own beside them, and 100,000 junk files in the user's temporary
// folder (--junk).
#include <QtQml/qqmlextensionplugin.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/windowed_app.h"
#include "core/app_state.h"
#include "core/clean_records.h"
#include "fakes/windows_profile.h"
#include "platform/memory.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/win_env.h"
#include "proc_status.h"
#include "window/main_window.h"

Q_IMPORT_QML_PLUGIN(BrenvoPlugin)

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

using brenvo::bench::proc_status_kib;

double rss_mb() {
    return static_cast<double>(proc_status_kib("VmRSS:")) / 1024.0;
}

// The mappings that hold the most resident memory, by kind: the main heap,
// other anonymous memory (thread heaps, stacks, the script engine's pages),
// files.
void print_resident_kinds() {
    std::ifstream in("/proc/self/smaps");
    std::string line, name, head;
    std::vector<std::pair<double, std::string>> anons;
    double heap = 0, anon = 0, files = 0, largest_anon = 0, thread_heaps = 0;
    int anon_maps = 0, thread_heap_maps = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
            const std::size_t path = line.find('/');
            const std::size_t bracket = line.find('[');
            head = line;
            name = path != std::string::npos      ? line.substr(path)
                   : bracket != std::string::npos ? line.substr(bracket)
                                                  : "";
        } else if (line.rfind("Rss:", 0) == 0) {
            const double mb = static_cast<double>(std::atoll(line.c_str() + 4)) / 1024.0;
            if (name == "[heap]") {
                heap += mb;
            } else if (name.empty()) {
                anon += mb;
                ++anon_maps;
                // glibc's heaps of other threads start at multiples of 64 MiB.
                if ((std::strtoull(head.c_str(), nullptr, 16) & ((1ull << 26) - 1)) == 0) {
                    thread_heaps += mb;
                    ++thread_heap_maps;
                }
                largest_anon = std::max(largest_anon, mb);
                anons.emplace_back(mb, head);
            } else {
                files += mb;
            }
        }
    }
    std::fprintf(stderr,
                 "%-40s main heap %.1f MB, other anonymous %.1f MB in %d mappings (largest %.1f; threads' "
                 "heaps %.1f MB "
                 "in %d), files %.1f MB\n",
                 "", heap, anon, anon_maps, largest_anon, thread_heaps, thread_heap_maps, files);
    std::sort(anons.rbegin(), anons.rend());
    for (std::size_t i = 0; i < anons.size() && i < 6; ++i)
        std::fprintf(stderr, "%-44s %7.1f MB  %s\n", "", anons[i].first, anons[i].second.c_str());
}

double heap_mb() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / 1048576.0;
}

void empty_file(const fsys::path& p) {
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

void sized_file(const fsys::path& p, std::size_t length, unsigned seed) {
    std::ofstream out(p, std::ios::binary);
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((seed * 131u + i * 7u) & 0xFF);
    out << bytes;
}

void make_profile(const brenvo::test::WindowsProfileLayout& layout, long copies, long junk) {
    const fsys::path docs = layout.profile() / "Documents" / "large-tree";
    const fsys::path done = layout.root() / ".bench-complete";
    if (fsys::exists(done)) return;
    for (long i = 0; i <= copies; ++i) {
        const fsys::path dir = docs / ("empty-" + std::to_string(i / 1000));
        if (i % 1000 == 0) fsys::create_directories(dir);
        empty_file(dir / ("e" + std::to_string(i % 1000) + ".log"));
    }
    for (int i = 0; i < 20000; ++i) {
        const fsys::path dir = docs / ("unique-" + std::to_string(i / 1000));
        if (i % 1000 == 0) fsys::create_directories(dir);
        sized_file(dir / ("u" + std::to_string(i % 1000) + ".txt"), static_cast<std::size_t>(1 + i),
                   static_cast<unsigned>(i));
    }
    for (long i = 0; i < junk; ++i) {
        const fsys::path dir = layout.temp() / ("junk-" + std::to_string(i / 1000));
        if (i % 1000 == 0) fsys::create_directories(dir);
        sized_file(dir / ("j" + std::to_string(i % 1000) + ".tmp"), 512, static_cast<unsigned>(i));
    }
    std::ofstream(done) << copies << " " << junk << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    brenvo::set_heap_return_thresholds();  // as the program's start does
    long copies = 200000, junk = 100000;
    int settle_s = 5;
    bool trim = false, make_only = false;
    fsys::path root;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--copies") == 0 && i + 1 < argc) {
            copies = std::max(1L, std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--junk") == 0 && i + 1 < argc) {
            junk = std::max(0L, std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
            settle_s = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--trim") == 0) {
            trim = true;
        } else if (std::strcmp(argv[i], "--make-only") == 0) {
            make_only = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(
                stderr,
                "usage: bench_window_memory [--copies N] [--junk N] [--settle S] [--trim] [--make-only] "
                "[folder]\n");
            return 2;
        } else {
            root = argv[i];
        }
    }
    const bool keep = !root.empty();
    if (make_only && !keep) {
        std::fprintf(stderr, "--make-only needs a folder\n");
        return 2;
    }
    if (!keep) root = fsys::temp_directory_path() / ("brenvo-window-memory-" + std::to_string(::getpid()));
    root = fsys::absolute(root);
    const auto t0 = Clock::now();
    {
        brenvo::test::WindowsProfileLayout layout(root);
        layout.write_environment_file();
        layout.write_user_dirs();
        make_profile(layout, copies, junk);
        ::setenv("XDG_DATA_HOME", layout.data_home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", layout.config_home().c_str(), 1);
    }
    std::fprintf(stderr, "profile at %s ready in %.0f s\n", root.c_str(),
                 std::chrono::duration<double>(Clock::now() - t0).count());
    if (make_only) return 0;
    if (auto problem = brenvo::load_windows_environment()) {
        std::fprintf(stderr, "environment: %s\n", problem->c_str());
        return 1;
    }

    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    brenvo::WindowedSession session;
    if (auto error = session.load()) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        return 1;
    }
    brenvo::WindowedOptions options;
    options.start_shortcut_poller = false;
    session.setup(options);
    session.show();
    brenvo::ui::MainWindow& w = session.port();
    brenvo::SharedState shared = session.runtime().backend.state;
    auto run_until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (done()) return true;
        }
        return false;
    };
    auto settle = [&] {
        const auto end = Clock::now() + std::chrono::seconds(settle_s);
        run_until([&] { return Clock::now() >= end; }, std::chrono::seconds(settle_s + 1));
    };
    auto idle_state = [](const brenvo::AppState& s) {
        return !s.scan_running && !s.clean_running && !s.overview_running && s.running_tasks == 0;
    };

    struct Step {
        std::string what;
        double seconds, rss, heap;
    };
    std::vector<Step> steps;
    double idle_rss = 0, idle_heap = 0;
    auto step = [&](const std::string& what, const std::function<void()>& fire,
                    const std::function<bool(const brenvo::AppState&)>& done) {
        const auto t = Clock::now();
        if (fire) session.loop().post(fire);
        const bool ok = run_until([&] { return done(*shared.lock()); }, std::chrono::seconds(900));
        const double secs = std::chrono::duration<double>(Clock::now() - t).count();
        settle();
        steps.push_back({what + (ok ? "" : " (not finished)"), secs, rss_mb(), heap_mb()});
        if (steps.size() == 1) {
            idle_rss = steps[0].rss;
            idle_heap = steps[0].heap;
        }
        const Step& s = steps.back();
        std::fprintf(stderr, "%-40s %7.1f s  resident %7.1f MB  heap in use %7.1f MB  unreturned %6.1f MB\n",
                     s.what.c_str(), s.seconds, s.rss, s.heap, s.rss - idle_rss - (s.heap - idle_heap));
        if (trim) {
            print_resident_kinds();
            ::malloc_trim(0);
            std::fprintf(stderr, "%-40s trimmed: resident %7.1f MB (%.1f MB given back)\n", "", rss_mb(),
                         s.rss - rss_mb());
            print_resident_kinds();
        }
    };

    // The start-up's own work first: the first frame and the overview's
    // analysis of the temporary files (1.4 s after the start).
    step("idle", nullptr, [&](const brenvo::AppState& s) {
        return std::chrono::duration<double>(Clock::now() - t0).count() > 3 && idle_state(s) &&
               !s.junk_items.empty();
    });
    step(
        "scan duplicates, the results shown",
        [&] {
            w.fire_switch_page(2);
            w.fire_open_duplicate_finder();
            w.fire_scan_duplicates();
        },
        [&](const brenvo::AppState& s) { return idle_state(s) && s.duplicates_scanned; });
    const std::size_t entries = shared.lock()->duplicate_entries.size();
    step(
        "leave the page", [&] { w.fire_switch_page(0); }, [&](const brenvo::AppState&) { return true; });
    step(
        "delete every copy",
        [&] {
            w.fire_switch_page(2);
            w.fire_open_duplicate_finder();
            w.fire_select_all_duplicates(true);
            w.fire_delete_selected_duplicates();
        },
        [&](const brenvo::AppState& s) { return idle_state(s) && s.duplicate_entries.size() < entries; });
    step(
        "junk: scan", [&] { w.fire_scan_junk(); },
        [&](const brenvo::AppState& s) { return idle_state(s) && !s.junk_items.empty(); });
    step(
        "junk: clean every item",
        [&] {
            w.fire_select_all_junk(true);
            w.fire_clean_junk();
        },
        [&](const brenvo::AppState& s) { return idle_state(s) && s.junk_items.empty(); });
    step(
        "leave the page", [&] { w.fire_switch_page(0); }, [&](const brenvo::AppState&) { return true; });

    std::printf("%ld copies in one group beside 20,000 other files, %ld junk files; %zu duplicate entries\n",
                copies, junk, entries);
    std::printf(
        "| step | time (s) | resident (MB) | heap in use (MB) | resident - idle - heap growth (MB) |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    bool met = true;
    for (const Step& s : steps) {
        const double unreturned = s.rss - idle_rss - (s.heap - idle_heap);
        met = met && unreturned <= 20.0;
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f |\n", s.what.c_str(), s.seconds, s.rss, s.heap,
                    unreturned);
    }
    std::printf("goal (at most 20 MB beyond idle and the heap's growth after every step): %s\n",
                met ? "met" : "NOT met");
    session.teardown();
    if (!keep) {
        std::error_code ec;
        fsys::remove_all(root, ec);
    }
    return met ? 0 : 1;
}
