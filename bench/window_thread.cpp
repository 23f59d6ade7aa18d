// The window's thread under large profiles: each action is fired through the
// main window's callback (the real backend, the C++ port, real worker threads)
// on a loop of this program's own that runs posted tasks and timers on one
// thread, as the window's loop does. A probe thread posts a no-op every 1 ms;
// its delay (posted to run) is how long the loop could not run. Per action:
// the longest such delay, the longest single task, and the whole action's time
// (fired until its result is in AppState).
//
//   bench_window_thread [folder]      (default: a new folder under /tmp, removed at the end)
//
// The profile: a tree of 220,000 files of which 200,000 are empty (one
// duplicate group) and 20,000 have lengths of their own; 2,000 sparse files of
// 100 MiB for the large-file tool; 100,000 junk rows; 1,000 installed programs;
// 200 startup items in the user's Run key; a log of 100 entries.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/frame/callbacks.h"
#include "backend/frame/navigation.h"
#include "backend/network/network_tables.h"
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

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Posted tasks and timers, run one at a time on the thread that calls
// run_until. Records how long each task kept the thread.
class TimedLoop : public brenvo::EventLoop {
public:
    void post(brenvo::Task task) override {
        {
            std::lock_guard lock(mu_);
            if (stopped_) return;
            posts_.push_back(std::move(task));
        }
        cv_.notify_one();
    }
    brenvo::TimerId start_timer(std::chrono::milliseconds delay, brenvo::Task task) override {
        std::lock_guard lock(mu_);
        const brenvo::TimerId id = next_id_++;
        timers_.emplace(std::make_pair(Clock::now() + delay, id), std::move(task));
        return id;
    }
    void cancel_timer(brenvo::TimerId id) override {
        std::lock_guard lock(mu_);
        std::erase_if(timers_, [&](const auto& t) { return t.first.second == id; });
    }
    std::int64_t now_ms() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    void quit() override {
        std::lock_guard lock(mu_);
        stopped_ = true;
    }

    // Runs tasks until `done` holds after one of them (checked on this
    // thread), or `limit` passed. False on the time limit.
    bool run_until(const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            brenvo::Task task;
            {
                std::unique_lock lock(mu_);
                auto due = [&] { return !timers_.empty() && timers_.begin()->first.first <= Clock::now(); };
                auto wake = timers_.empty() ? Clock::now() + std::chrono::milliseconds(5)
                                            : std::min(timers_.begin()->first.first,
                                                       Clock::now() + std::chrono::milliseconds(5));
                cv_.wait_until(lock, wake, [&] { return !posts_.empty() || due(); });
                if (!posts_.empty()) {
                    task = std::move(posts_.front());
                    posts_.pop_front();
                } else if (due()) {
                    task = std::move(timers_.begin()->second);
                    timers_.erase(timers_.begin());
                }
            }
            if (task) {
                const auto t0 = Clock::now();
                task();
                longest_task_ms = std::max(longest_task_ms, ms_since(t0));
            }
            if (done()) return true;
        }
        return false;
    }

    double longest_task_ms = 0;

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<brenvo::Task> posts_;
    std::map<std::pair<Clock::time_point, brenvo::TimerId>, brenvo::Task> timers_;
    brenvo::TimerId next_id_ = 1;
    bool stopped_ = false;
};

// Posts a no-op every millisecond and keeps the longest delay between a post
// and its run.
class Probe {
public:
    explicit Probe(TimedLoop& loop) : loop_(loop), thread_([this] { run(); }) {}
    ~Probe() {
        stop_ = true;
        thread_.join();
    }
    void reset() { longest_us_ = 0; }
    double longest_ms() const { return static_cast<double>(longest_us_.load()) / 1000.0; }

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
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    TimedLoop& loop_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> longest_us_{0};
    std::thread thread_;
};

void touch(const fsys::path& p, std::size_t length, unsigned seed) {
    std::ofstream out(p, std::ios::binary);
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((seed * 131u + i * 7u) & 0xFF);
    out << bytes;
}

void make_tree(const fsys::path& root) {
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

void make_large_files(const fsys::path& desktop, int count) {
    fsys::create_directories(desktop);
    for (int i = 0; i < count; ++i) {
        const fsys::path p = desktop / ("big-" + std::to_string(i) + ".iso");
        const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) continue;
        if (::ftruncate(fd, static_cast<off_t>(104857600) + i) != 0) std::perror("ftruncate");
        ::close(fd);
    }
}

brenvo::SoftwareItem program(int i) {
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

struct Row {
    std::string action;
    double stall_ms;
    double task_ms;
    double action_ms;
    bool finished;
};

}  // namespace

int main(int argc, char** argv) {
    const bool keep = argc > 1;
    const fsys::path base =
        keep ? fsys::path(argv[1])
             : fsys::temp_directory_path() / ("brenvo-window-thread-" + std::to_string(::getpid()));
    fsys::create_directories(base);
    const fsys::path home = base / "home";
    // The known folders, the quarantine and the registry store live in the profile.
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    fsys::create_directories(home / ".config");
    fsys::create_directories(home / ".local/share");
    const fsys::path tree = base / "tree";
    const fsys::path desktop = home / "Desktop";
    {
        const auto t0 = Clock::now();
        if (!fsys::exists(tree / "unique-19")) make_tree(tree);
        if (!fsys::exists(desktop / "big-1999.iso")) make_large_files(desktop, 2000);
        std::fprintf(stderr, "profile ready in %.0f ms\n", ms_since(t0));
    }
    {
        auto run = brenvo::create_registry_key(brenvo::RegistryRoot::Hkcu,
                                               "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
        if (run.ok())
            for (int i = 0; i < 200; ++i)
                run.value.set_string("启动项" + std::to_string(i),
                                     "\"C:\\Program Files\\S" + std::to_string(i) + "\\s.exe\" --tray");
    }

    TimedLoop loop;
    auto window = std::make_shared<brenvo::ui::MainWindow>();
    brenvo::AppState initial;
    brenvo::fill_fixed_rows(initial);
    initial.settings_path = base / "settings.json";
    initial.scan_locations = {tree};
    brenvo::SharedState shared(std::move(initial));
    brenvo::Backend b = brenvo::make_backend(shared, window, &loop);
    brenvo::install_callback_handlers(*window, b);
    Probe probe(loop);

    std::vector<Row> rows;
    auto measure = [&](const std::string& name, std::function<void()> fire,
                       std::function<bool(const brenvo::AppState&)> done,
                       std::chrono::seconds limit = std::chrono::seconds(300)) {
        loop.run_until([] { return false; }, std::chrono::seconds(0));
        probe.reset();
        loop.longest_task_ms = 0;
        const auto t0 = Clock::now();
        loop.post(std::move(fire));
        const bool ok = loop.run_until([&] { return done(*shared.lock()); }, limit);
        const double action = ms_since(t0);
        // Let the probe's last posts through before reading it.
        const auto settle = Clock::now() + std::chrono::milliseconds(20);
        loop.run_until([&] { return Clock::now() >= settle; }, std::chrono::seconds(1));
        rows.push_back({name, probe.longest_ms(), loop.longest_task_ms, action, ok});
        std::fprintf(stderr, "%-44s stall %8.1f ms  task %8.1f ms  action %9.1f ms%s\n", name.c_str(),
                     probe.longest_ms(), loop.longest_task_ms, action, ok ? "" : "  (not finished)");
    };
    auto& w = *window;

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

    // ---- Junk rows (files that are gone by the clean: the rows are what costs)
    {
        auto s = shared.lock();
        s->junk_items.clear();
        for (int i = 0; i < 100000; ++i)
            s->junk_items.push_back(
                {"临时文件", base / "junk" / ("j" + std::to_string(i) + ".tmp"), 4096, 1});
        s->junk_scanned = true;
        s->cleanup_tool = brenvo::CleanupTool::Junk;
    }
    measure(
        "junk: select all (100,000)", [&] { w.fire_select_all_junk(true); },
        [](const brenvo::AppState& s) { return s.junk_selection.size() == 100000; });
    measure(
        "junk: clean", [&] { w.fire_clean_junk(); },
        [](const brenvo::AppState& s) { return !s.clean_running && s.junk_selection.empty(); });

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
    for (const Row& r : rows)
        std::printf("| %s | %.1f | %.1f | %.0f%s |\n", r.action.c_str(), r.stall_ms, r.task_ms, r.action_ms,
                    r.finished ? "" : " (not finished)");
    b.ui->detach();
    if (!keep) {
        std::error_code ec;
        fsys::remove_all(base, ec);
    }
    return 0;
}
