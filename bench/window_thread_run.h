#pragma once
// What the two window-thread benchmarks share: the large profile, the probe of
// the loop and the actions, each fired through the main window's callbacks.
// bench_window_thread runs them on a loop of its own over the C++ port;
// bench_window_thread_qt on the program's own window (the Qt adapter, QML, the
// Qt event loop) on the offscreen platform.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "backend/clean/location_scan.h"
#include "backend/clean/quick_clean.h"
#include "backend/frame/navigation.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/clean_records.h"
#include "core/log.h"
#include "core/settings_records.h"
#include "core/software_records.h"
#include "core/startup_records.h"
#include "platform/event_loop.h"
#include "platform/registry.h"
#include "window/main_window.h"

namespace window_bench {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Posts a no-op every millisecond and keeps the longest delay between a post
// and its run.
class Probe {
public:
    explicit Probe(brenvo::EventLoop& loop) : loop_(loop), thread_([this] { run(); }) {}
    ~Probe() {
        stop_ = true;
        thread_.join();
    }
    void reset() {
        longest_us_ = 0;
        longest_at_us_ = 0;
        reset_at_ = Clock::now().time_since_epoch().count();
    }
    double longest_ms() const { return static_cast<double>(longest_us_.load()) / 1000.0; }
    // When the longest stall began, in ms after the last reset: which part
    // of an action held the loop.
    double longest_at_ms() const { return static_cast<double>(longest_at_us_.load()) / 1000.0; }

private:
    void run() {
        while (!stop_) {
            const auto posted = Clock::now();
            loop_.post([this, posted] {
                const auto us =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - posted).count();
                std::int64_t seen = longest_us_.load();
                while (us > seen && !longest_us_.compare_exchange_weak(seen, us)) {
                }
                if (us > seen)
                    longest_at_us_ = std::chrono::duration_cast<std::chrono::microseconds>(
                                         posted - Clock::time_point(Clock::duration(reset_at_.load())))
                                         .count();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    brenvo::EventLoop& loop_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> longest_us_{0};
    std::atomic<std::int64_t> longest_at_us_{0};
    std::atomic<Clock::rep> reset_at_{Clock::now().time_since_epoch().count()};
    std::thread thread_;
};

inline void touch(const fsys::path& p, std::size_t length, unsigned seed) {
    std::ofstream out(p, std::ios::binary);
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((seed * 131u + i * 7u) & 0xFF);
    out << bytes;
}

inline void make_tree(const fsys::path& root) {
    // 200,000 empty files in 200 folders: one duplicate group.
    for (int d = 0; d < 200; ++d) {
        const fsys::path dir = root / ("empty-" + std::to_string(d));
        fsys::create_directories(dir);
        for (int f = 0; f < 1000; ++f) {
            const int fd =
                ::open((dir / ("e" + std::to_string(f) + ".log")).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    // 20,000 files of lengths no other file has.
    for (int d = 0; d < 20; ++d) {
        const fsys::path dir = root / ("unique-" + std::to_string(d));
        fsys::create_directories(dir);
        for (int f = 0; f < 1000; ++f)
            touch(dir / ("u" + std::to_string(f) + ".txt"), 1 + d * 1000 + f, d * 1000 + f);
    }
}

inline void make_large_files(const fsys::path& desktop, int count) {
    fsys::create_directories(desktop);
    for (int i = 0; i < count; ++i) {
        const fsys::path p = desktop / ("big-" + std::to_string(i) + ".iso");
        const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) continue;
        if (::ftruncate(fd, static_cast<off_t>(104857600) + i) != 0) std::perror("ftruncate");
        ::close(fd);
    }
}

inline brenvo::SoftwareItem program(int i) {
    brenvo::SoftwareItem p;
    p.display_name = "测试程序 " + std::to_string(i);
    p.display_version = "1." + std::to_string(i % 10);
    p.publisher = "出版商 " + std::to_string(i % 37);
    p.install_location = "C:\\Program Files\\P" + std::to_string(i);
    p.root_label = "HKLM64";
    p.registry_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\P" + std::to_string(i);
    p.uninstall_string = "\"C:\\Program Files\\P" + std::to_string(i) + "\\uninst.exe\"";
    p.estimated_size_kb = static_cast<std::uint32_t>(1000 + (i * 7919) % 100000);
    p.install_time = 1600000000 + static_cast<std::int64_t>(i) * 86400;
    return p;
}

// The profile's folder and whether it stays (a folder was named).
struct Profile {
    fsys::path base;
    fsys::path tree;
    bool keep = false;
};

// Makes (or reuses) the profile and points the known folders, the quarantine
// and the registry store at it: before any backend is made.
inline Profile prepare_profile(int argc, char** argv) {
    Profile p;
    p.keep = argc > 1;
    p.base = p.keep ? fsys::path(argv[1])
                    : fsys::temp_directory_path() / ("brenvo-window-thread-" + std::to_string(::getpid()));
    fsys::create_directories(p.base);
    const fsys::path home = p.base / "home";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    fsys::create_directories(home / ".config");
    fsys::create_directories(home / ".local/share");
    p.tree = p.base / "tree";
    const fsys::path desktop = home / "Desktop";
    const auto t0 = Clock::now();
    if (!fsys::exists(p.tree / "unique-19")) make_tree(p.tree);
    if (!fsys::exists(desktop / "big-1999.iso")) make_large_files(desktop, 2000);
    std::fprintf(stderr, "profile ready in %.0f ms\n", ms_since(t0));
    auto run = brenvo::create_registry_key(brenvo::RegistryRoot::Hkcu,
                                           "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    if (run.ok())
        for (int i = 0; i < 200; ++i)
            run.value.set_string("启动项" + std::to_string(i),
                                 "\"C:\\Program Files\\S" + std::to_string(i) + "\\s.exe\" --tray");
    return p;
}

inline void remove_profile(const Profile& p) {
    if (p.keep) return;
    std::error_code ec;
    fsys::remove_all(p.base, ec);
}

// How a benchmark runs its loop.
struct Driver {
    brenvo::EventLoop& loop;
    // Runs the loop until `done` holds (checked between events) or `limit`
    // passed; false on the limit.
    std::function<bool(const std::function<bool()>& done, std::chrono::seconds limit)> run_until;
    // The longest single task since the last reset, in ms; negative where the
    // loop does not tell.
    std::function<double()> longest_task_ms;
    std::function<void()> reset_task;
};

struct Row {
    std::string action;
    double stall_ms;
    double task_ms;
    double action_ms;
    bool finished;
};

// Fires every action and prints the table (markdown) on standard output.
inline void run_actions(Driver& d, brenvo::ui::MainWindow& w, brenvo::SharedState& shared,
                        const Profile& profile) {
    const fsys::path& base = profile.base;
    auto& loop = d.loop;
    Probe probe(loop);
    std::vector<Row> rows;
    auto measure = [&](const std::string& name, std::function<void()> fire,
                       std::function<bool(const brenvo::AppState&)> done,
                       std::chrono::seconds limit = std::chrono::seconds(300)) {
        d.run_until([] { return false; }, std::chrono::seconds(0));
        probe.reset();
        d.reset_task();
        const auto t0 = Clock::now();
        loop.post(std::move(fire));
        const bool ok = d.run_until([&] { return done(*shared.lock()); }, limit);
        const double action = ms_since(t0);
        // Let the probe's last posts through before reading it.
        const auto settle = Clock::now() + std::chrono::milliseconds(20);
        d.run_until([&] { return Clock::now() >= settle; }, std::chrono::seconds(1));
        rows.push_back({name, probe.longest_ms(), d.longest_task_ms(), action, ok});
        std::fprintf(stderr, "%-44s stall %8.1f ms  task %8.1f ms  action %9.1f ms%s\n", name.c_str(),
                     probe.longest_ms(), d.longest_task_ms(), action, ok ? "" : "  (not finished)");
    };

    // ---- Duplicates
    measure(
        "scan duplicates (220,000 files)", [&] { w.fire_scan_duplicates(); },
        [](const brenvo::AppState& s) { return !s.scan_running && s.duplicates_scanned; });
    const std::size_t copies = shared.lock()->duplicate_copy_count;
    std::fprintf(stderr, "  %zu entries, %zu copies\n",
                 static_cast<std::size_t>(shared.lock()->duplicate_entries.size()), copies);
    measure(
        "duplicates: select all", [&] { w.fire_select_all_duplicates(true); },
        [copies](const brenvo::AppState& s) { return s.duplicate_selection.size() == copies; });
    measure(
        "duplicates: untick one", [&] { w.fire_toggle_duplicate_file(1, false); },
        [copies](const brenvo::AppState& s) { return s.duplicate_selection.size() + 1 == copies; });
    measure(
        "duplicates: tick one", [&] { w.fire_toggle_duplicate_file(1, true); },
        [copies](const brenvo::AppState& s) { return s.duplicate_selection.size() == copies; });
    measure(
        "duplicates: next page", [&] { w.fire_duplicate_next_page(); },
        [](const brenvo::AppState& s) { return s.duplicate_page == 1; });
    measure(
        "duplicates: previous page", [&] { w.fire_duplicate_prev_page(); },
        [](const brenvo::AppState& s) { return s.duplicate_page == 0; });
    measure(
        "duplicates: clear selection", [&] { w.fire_select_all_duplicates(false); },
        [](const brenvo::AppState& s) { return s.duplicate_selection.empty(); });
    {
        auto s = shared.lock();
        for (int i = 0; i < 100; ++i)
            brenvo::push_log_entry(s->log, brenvo::log_entry_info("记录 " + std::to_string(i)));
    }
    measure(
        "log at 100 entries (nothing selected)", [&] { w.fire_delete_selected_duplicates(); },
        [](const brenvo::AppState& s) { return s.status_text == "没有选中的重复文件"; });
    measure(
        "duplicates: select all again", [&] { w.fire_select_all_duplicates(true); },
        [copies](const brenvo::AppState& s) { return s.duplicate_selection.size() == copies; });
    measure(
        "duplicates: delete selected (199,999)", [&] { w.fire_delete_selected_duplicates(); },
        [](const brenvo::AppState& s) { return !s.clean_running && s.duplicate_entries.size() < 200000; },
        std::chrono::seconds(600));

    // ---- Large files
    measure(
        "scan large files (2,000)", [&] { w.fire_scan_large_files(); },
        [](const brenvo::AppState& s) { return !s.scan_running && s.large_files_scanned; });
    const std::size_t large = shared.lock()->large_files.size();
    measure(
        "large files: select all", [&] { w.fire_select_all_large_files(true); },
        [large](const brenvo::AppState& s) { return s.large_file_selection.size() == large; });
    measure(
        "large files: untick one", [&] { w.fire_toggle_large_file(0, false); },
        [large](const brenvo::AppState& s) { return s.large_file_selection.size() + 1 == large; });
    measure(
        "large files: delete selected", [&] { w.fire_delete_selected_large_files(); },
        [large](const brenvo::AppState& s) { return !s.clean_running && s.large_files.size() < large; });

    // ---- Junk rows: a list of 100,000 rows, as the overview's analysis
    // delivers one (a scan of 100,000 junk locations would take the whole
    // run): the list and its rows made off the loop, as its worker makes
    // them, then its result applied on the loop. Their paths do not exist, so
    // a clean moves nothing and the rows are what costs.
    brenvo::JunkScanOutcome found;
    {
        std::atomic<bool> made{false};
        std::thread worker([&] {
            for (int i = 0; i < 100000; ++i)
                found.items.push_back(
                    {"临时文件", base / "junk" / ("j" + std::to_string(i) + ".tmp"), 4096, 1});
            brenvo::prepare_location_rows(found);
            made = true;
        });
        d.run_until([&] { return made.load(); }, std::chrono::seconds(300));
        worker.join();
    }
    auto junk_ticked = [](std::size_t n) {
        return [n](const brenvo::AppState& s) { return s.junk_selection.size() == n; };
    };
    // The rows reach the window's model; the page that shows them stays
    // closed (the overview is shown): the result pages shown are timed by
    // bench_window_thread_qt --pages.
    measure(
        "junk: push the list (100,000)",
        [&] {
            auto s = shared.lock();
            s->overview_running = true;
            brenvo::apply_temp_analysis_result(*s, w, s->overview_request_id, found);
        },
        [&](const brenvo::AppState&) { return w.get_junk_rows().size() == 100000; });
    measure(
        "junk: select all (100,000)", [&] { w.fire_select_all_junk(true); }, junk_ticked(100000));
    measure(
        "junk: untick one", [&] { w.fire_toggle_junk_item(1, false); }, junk_ticked(99999));
    measure(
        "junk: tick one", [&] { w.fire_toggle_junk_item(1, true); }, junk_ticked(100000));
    measure(
        "junk: clear selection", [&] { w.fire_select_all_junk(false); }, junk_ticked(0));
    measure(
        "junk: tick one of none", [&] { w.fire_toggle_junk_item(5, true); }, junk_ticked(1));
    measure(
        "junk: clean one row of 100,000", [&] { w.fire_clean_junk(); },
        [](const brenvo::AppState& s) { return !s.clean_running && s.junk_items.size() == 99999; });
    measure(
        "junk: select all again (99,999)", [&] { w.fire_select_all_junk(true); }, junk_ticked(99999));
    measure(
        "junk: clean (99,999)", [&] { w.fire_clean_junk(); },
        [](const brenvo::AppState& s) { return !s.clean_running && s.junk_items.empty(); });

    // ---- Software
    {
        auto s = shared.lock();
        for (int i = 0; i < 1000; ++i) s->software_items.push_back(program(i));
    }
    measure(
        "software: search (1,000)",
        [&] {
            w.set_software_search_text("程序 5");
            w.fire_search_software();
        },
        [](const brenvo::AppState& s) { return s.software_query == "程序 5"; });
    measure(
        "software: clear search",
        [&] {
            w.set_software_search_text("");
            w.fire_search_software();
        },
        [](const brenvo::AppState& s) { return s.software_query.empty(); });
    measure(
        "software: sort by name",
        [&] {
            w.set_software_sort_key(1);
            w.fire_software_sort_changed();
        },
        [](const brenvo::AppState& s) { return s.software_sort_column == 1; });
    measure(
        "software: sort by size",
        [&] {
            w.set_software_sort_key(2);
            w.fire_software_sort_changed();
        },
        [](const brenvo::AppState& s) { return s.software_sort_column == 2; });

    // ---- Startup items
    measure(
        "startup: load (200)", [&] { w.fire_load_startup_items(); },
        [](const brenvo::AppState& s) {
            return s.startup_loaded && s.startup_items.size() >= 200 && s.running_tasks == 0;
        });

    std::printf("| action | longest stall (ms) | longest task (ms) | action (ms) |\n|---|---:|---:|---:|\n");
    for (const Row& r : rows) {
        char task[32] = "–";
        if (r.task_ms >= 0) std::snprintf(task, sizeof task, "%.1f", r.task_ms);
        std::printf("| %s | %.1f | %s | %.0f%s |\n", r.action.c_str(), r.stall_ms, task, r.action_ms,
                    r.finished ? "" : " (not finished)");
    }
}

}  // namespace window_bench
