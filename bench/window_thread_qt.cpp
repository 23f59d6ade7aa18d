// The window's thread under large profiles, on the program's own window: the
// same actions as bench_window_thread (window_thread_run.h), fired through
// the same callbacks, but with the Qt adapter, its list models, the QML pages
// and Qt's event loop of the real program, on the offscreen platform with the
// software renderer. The probe posts a no-op every 1 ms through the program's
// loop; its delay is how long that loop could not run, model updates, bindings
// and the drawing of the visible rows included. Qt's loop does not tell how
// long one task took, so that column stays empty.
//
// With --pages it fires instead the actions of the result pages with the
// page shown (the clean page, then the tool, as a user opens it) and counts
// an action done at the first frame drawn after its rows changed: what a
// page's own rows cost, on top of the adapter's model.
//
//   bench_window_thread_qt [--pages] [folder]   (default: a new folder under /tmp, removed at the end)
#include <QtQml/qqmlextensionplugin.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cstdio>
#include <cstring>

#include "app/windowed_app.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/registry.h"
#include "system/software_inventory.h"
#include "window_thread_run.h"

Q_IMPORT_QML_PLUGIN(BrenvoPlugin)

namespace {

// Each action with its page on screen; the table (markdown) on standard output.
void run_page_actions(brenvo::EventLoop& loop, QQuickWindow* window, brenvo::ui::MainWindow& w,
                      brenvo::SharedState& shared, const window_bench::Profile& profile) {
    using window_bench::Clock;
    using window_bench::ms_since;
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
    auto run_until = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (done()) return true;
        }
        return false;
    };
    auto idle = [&](int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        run_until([&] { return Clock::now() >= end; }, std::chrono::milliseconds(ms + 1000));
    };
    window_bench::Probe probe(loop);
    std::vector<window_bench::Row> rows;
    // `done` reads the window's own rows (what the pages are given), and the
    // action ends with the first frame drawn after it holds.
    auto measure = [&](const std::string& name, std::function<void()> fire, std::function<bool()> done) {
        idle(200);
        probe.reset();
        const auto t0 = Clock::now();
        loop.post(std::move(fire));
        bool ok = run_until(done, std::chrono::minutes(5));
        const int seen = frames;
        ok = ok && run_until([&] { return frames > seen; }, std::chrono::seconds(30));
        const double action = ms_since(t0);
        idle(50);
        rows.push_back({name, probe.longest_ms(), -1.0, action, ok});
        std::fprintf(stderr, "%-44s stall %8.1f ms (from %.0f ms)  to the frame %9.1f ms%s\n", name.c_str(),
                     probe.longest_ms(), probe.longest_at_ms(), action, ok ? "" : "  (not finished)");
    };
    // A page's opening, `rounds` times with `back` between: the median stall
    // and time, which a busy machine's one-off delays do not move.
    auto measure_rounds = [&](const std::string& name, std::function<void()> fire, std::function<bool()> done,
                              std::function<void()> back, std::function<bool()> back_done, int rounds) {
        std::vector<double> stalls, times;
        bool ok = true;
        for (int i = 0; i < rounds; ++i) {
            idle(200);
            probe.reset();
            const auto t0 = Clock::now();
            loop.post(fire);
            bool one = run_until(done, std::chrono::minutes(1));
            const int seen = frames;
            one = one && run_until([&] { return frames > seen; }, std::chrono::seconds(30));
            times.push_back(ms_since(t0));
            idle(50);
            stalls.push_back(probe.longest_ms());
            ok = ok && one;
            loop.post(back);
            run_until(back_done, std::chrono::minutes(1));
        }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        rows.push_back({name, median(stalls), -1.0, median(times), ok});
        std::fprintf(stderr, "%-44s stall %8.1f ms (median of %d)  to the frame %9.1f ms%s\n", name.c_str(),
                     median(stalls), rounds, median(times), ok ? "" : "  (not finished)");
    };
    auto open_tool = [&](brenvo::CleanupTool tool) {
        return [&, tool] {
            auto s = shared.lock();
            s->cleanup_tool = tool;
            brenvo::refresh_all_pages(w, *s);
        };
    };
    auto tool_shown = [&](int index) {
        return [&, index] { return w.get_current_page() == 2 && w.get_cleanup_tool_index() == index; };
    };

    // From the overview (a kept folder's settings may have left the clean
    // page open).
    w.fire_switch_page(0);
    run_until([&] { return w.get_current_page() == 0; }, std::chrono::seconds(10));
    measure(
        "clean page", [&] { w.fire_switch_page(2); }, [&] { return w.get_current_page() == 2; });

    // ---- Large files: the scan opens the page, its end fills it.
    measure(
        "large files: scan, the page shows 2,000 rows", [&] { w.fire_scan_large_files(); },
        [&] { return !shared.lock()->scan_running && w.get_large_file_rows().size() >= 2000; });
    const std::size_t large = w.get_large_file_rows().size();
    measure(
        "large files: back to the clean page", [&] { w.fire_back_to_clean_home(); }, tool_shown(0));
    measure("large files: open (2,000)", open_tool(brenvo::CleanupTool::LargeFiles), tool_shown(4));
    auto large_ticked = [&](std::size_t row, bool on) {
        return [&, row, on] { return w.get_large_file_rows()[row].selected == on; };
    };
    measure(
        "large files: select all", [&] { w.fire_select_all_large_files(true); },
        large_ticked(large - 1, true));
    measure(
        "large files: untick one", [&] { w.fire_toggle_large_file(0, false); }, large_ticked(0, false));
    measure(
        "large files: tick one", [&] { w.fire_toggle_large_file(0, true); }, large_ticked(0, true));
    measure(
        "large files: clear selection", [&] { w.fire_select_all_large_files(false); },
        large_ticked(large - 1, false));

    // ---- Junk: rows put into the state (their paths do not exist), then
    // the page opened on them.
    for (const int count : {2000, 100000}) {
        {
            auto s = shared.lock();
            s->cleanup_tool = brenvo::CleanupTool::None;
            std::vector<brenvo::JunkItem> items;
            for (int i = 0; i < count; ++i)
                items.push_back(
                    {"临时文件", profile.base / "junk" / ("j" + std::to_string(i) + ".tmp"), 4096, 1});
            s->junk_items = std::move(items);
            s->junk_selection.clear();
            s->junk_scanned = true;
            brenvo::refresh_all_pages(w, *s);
        }
        idle(200);
        const std::size_t n = static_cast<std::size_t>(count);
        const std::string of = " (" + std::to_string(count) + ")";
        auto junk_ticked = [&](std::size_t row, bool on) {
            return [&, row, on] { return w.get_junk_rows()[row].selected == on; };
        };
        measure("junk: open" + of, open_tool(brenvo::CleanupTool::Junk), tool_shown(1));
        measure(
            "junk: select all" + of, [&] { w.fire_select_all_junk(true); }, junk_ticked(n - 1, true));
        measure(
            "junk: untick one" + of, [&] { w.fire_toggle_junk_item(1, false); }, junk_ticked(1, false));
        measure(
            "junk: tick one" + of, [&] { w.fire_toggle_junk_item(1, true); }, junk_ticked(1, true));
        measure(
            "junk: clear selection" + of, [&] { w.fire_select_all_junk(false); }, junk_ticked(n - 1, false));
        measure(
            "junk: tick one of none" + of, [&] { w.fire_toggle_junk_item(5, true); }, junk_ticked(5, true));
        measure(
            "junk: clean one row" + of, [&] { w.fire_clean_junk(); },
            [&] { return !shared.lock()->clean_running && w.get_junk_rows().size() == n - 1; });
        measure(
            "junk: back to the clean page" + of, [&] { w.fire_back_to_clean_home(); }, tool_shown(0));
    }

    // ---- Duplicates: 32 rows a page.
    {
        auto s = shared.lock();
        s->junk_items.clear();
        brenvo::refresh_all_pages(w, *s);
    }
    measure(
        "duplicates: scan, its card shown", [&] { w.fire_scan_duplicates(); },
        [&] { return w.get_scan_running(); });
    measure(
        "duplicates: scan, the page shows its rows", [] {},
        [&] { return !shared.lock()->scan_running && shared.lock()->duplicates_scanned; });
    auto first_ticked = [&](bool on) {
        return [&, on] {
            return !w.get_duplicate_entries().empty() && w.get_duplicate_entries()[1].selected == on;
        };
    };
    measure(
        "duplicates: next page", [&] { w.fire_duplicate_next_page(); },
        [&] { return shared.lock()->duplicate_page == 1; });
    measure(
        "duplicates: select all", [&] { w.fire_select_all_duplicates(true); }, first_ticked(true));
    measure(
        "duplicates: untick one", [&] { w.fire_toggle_duplicate_file(1, false); }, first_ticked(false));
    measure(
        "duplicates: tick one", [&] { w.fire_toggle_duplicate_file(1, true); }, first_ticked(true));
    measure(
        "duplicates: previous page", [&] { w.fire_duplicate_prev_page(); },
        [&] { return shared.lock()->duplicate_page == 0; });
    measure(
        "duplicates: clear selection", [&] { w.fire_select_all_duplicates(false); }, first_ticked(false));
    measure(
        "duplicates: select all again", [&] { w.fire_select_all_duplicates(true); }, first_ticked(true));
    // The busy card first (what the user sees within a frame of the click),
    // then the deletion to its end, probed all the way.
    measure(
        "duplicates: delete selected, the busy card", [&] { w.fire_delete_selected_duplicates(); },
        [&] { return w.get_clean_running(); });
    measure(
        "duplicates: delete selected (199,999) to the end", [] {},
        [&] { return !shared.lock()->clean_running && w.get_duplicate_entries().empty(); });
    measure(
        "duplicates: back to the clean page", [&] { w.fire_back_to_clean_home(); }, tool_shown(0));

    // ---- Startup items: the load opens the tool; 200 Run values.
    measure(
        "startup: load (200), the page shows them", [&] { w.fire_load_startup_items(); },
        [&] { return w.get_startup_rows().size() >= 200 && shared.lock()->running_tasks == 0; });
    measure(
        "startup: back to the clean page", [&] { w.fire_back_to_clean_home(); }, tool_shown(0));
    measure_rounds(
        "startup: open again (200), median of 7", open_tool(brenvo::CleanupTool::StartupItems), tool_shown(6),
        [&] { w.fire_back_to_clean_home(); }, tool_shown(0), 7);
    open_tool(brenvo::CleanupTool::StartupItems)();
    run_until(tool_shown(6), std::chrono::seconds(10));
    const std::string first_item = w.get_startup_rows().empty() ? "" : w.get_startup_rows()[0].name;
    measure(
        "startup: switch one off", [&] { w.fire_set_startup_item_enabled(0, false); },
        [&] {
            const auto& r = w.get_startup_rows();
            return !r.empty() && r[0].name != first_item && !r.back().enabled &&
                   shared.lock()->running_tasks == 0;
        });
    measure(
        "startup: switch it on again",
        [&] { w.fire_set_startup_item_enabled(static_cast<int>(w.get_startup_rows().size()) - 1, true); },
        [&] {
            const auto& r = w.get_startup_rows();
            return !r.empty() && r[0].name == first_item && shared.lock()->running_tasks == 0;
        });

    // ---- Software: 1,000 Uninstall keys, read on the page's first opening.
    {
        brenvo::RegistryBatch batch(brenvo::registry());
        for (int i = 0; i < 1000; ++i) {
            const brenvo::SoftwareItem p = window_bench::program(i);
            auto key = brenvo::create_registry_key(
                brenvo::RegistryRoot::Hkcu,
                std::string(brenvo::kUninstallKeyPath) + "\\P" + std::to_string(i));
            if (!key.ok()) continue;
            key.value.set_string("DisplayName", p.display_name);
            key.value.set_string("DisplayVersion", p.display_version);
            key.value.set_string("Publisher", p.publisher);
            key.value.set_string("InstallLocation", p.install_location);
            key.value.set_string("UninstallString", p.uninstall_string);
            key.value.set_dword("EstimatedSize", p.estimated_size_kb.value_or(0));
        }
        if (batch.commit() != 0) std::fprintf(stderr, "the Uninstall keys were not stored\n");
    }
    auto page_shown = [&](int slot) { return [&, slot] { return w.get_current_page() == slot; }; };
    auto switch_to = [&](int slot) { return [&, slot] { w.fire_switch_page(slot); }; };
    // A page opened again from the overview, seven times.
    auto reopen = [&](const std::string& name, int slot) {
        measure_rounds(name + ", median of 7", switch_to(slot), page_shown(slot), switch_to(0), page_shown(0),
                       7);
    };
    auto software_shown = [&](const std::string& count) {
        return [&, count] { return w.get_software_count_text().find(count) != std::string::npos; };
    };
    measure("software: open (1,000)", switch_to(3), software_shown("共 1000 个"));
    measure("software: to the overview", switch_to(0), page_shown(0));
    reopen("software: open again (1,000)", 3);
    w.fire_switch_page(3);
    run_until(page_shown(3), std::chrono::seconds(10));
    measure(
        "software: search (1,000)",
        [&] {
            w.set_software_search_text("程序 5");
            w.fire_search_software();
        },
        software_shown("共 111 个"));
    measure(
        "software: clear search",
        [&] {
            w.set_software_search_text("");
            w.fire_search_software();
        },
        software_shown("共 1000 个"));
    auto first_program = [&] { return w.get_software_rows().empty() ? "" : w.get_software_rows()[0].name; };
    std::string before = first_program();
    measure(
        "software: sort by name",
        [&] {
            w.set_software_sort_key(1);
            w.fire_software_sort_changed();
        },
        [&] { return shared.lock()->software_sort_column == 1 && first_program() != before; });
    before = first_program();
    measure(
        "software: sort by size",
        [&] {
            w.set_software_sort_key(2);
            w.fire_software_sort_changed();
        },
        [&] { return shared.lock()->software_sort_column == 2 && first_program() != before; });

    // ---- The log at 100 entries: opened, then a new entry while shown.
    {
        auto s = shared.lock();
        for (int i = 0; i < 100; ++i)
            brenvo::push_log_entry(s->log, brenvo::log_entry_info("记录 " + std::to_string(i)));
        brenvo::refresh_all_pages(w, *s);
    }
    measure("log: open (100 entries)", switch_to(6), page_shown(6));
    measure(
        "log: a new entry while shown", [&] { w.fire_delete_selected_duplicates(); },
        [&] { return !w.get_log_rows().empty() && w.get_log_rows()[0].message != "记录 99"; });
    measure("log: to the overview", switch_to(0), page_shown(0));
    reopen("log: open again (100 entries)", 6);

    std::printf(
        "| action, its page shown | longest stall (ms) | to the next frame (ms) |\n|---|---:|---:|\n");
    for (const window_bench::Row& r : rows)
        std::printf("| %s | %.1f | %.0f%s |\n", r.action.c_str(), r.stall_ms, r.action_ms,
                    r.finished ? "" : " (not finished)");
}

}  // namespace

int main(int argc, char** argv) {
    const bool pages = argc > 1 && std::strcmp(argv[1], "--pages") == 0;
    if (pages) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    const window_bench::Profile profile = window_bench::prepare_profile(argc, argv);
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
    // The window at the size it opens with; the lists draw what fits.
    QQuickWindow* window = session.window();
    brenvo::SharedState shared = session.runtime().backend.state;
    {
        auto s = shared.lock();
        s->scan_locations = {profile.tree};
    }
    auto run_until = [&](const std::function<bool()>& done, std::chrono::seconds limit) {
        const auto end = window_bench::Clock::now() + limit;
        while (window_bench::Clock::now() < end) {
            // Returns after at least one event: the probe posts every 1 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (done()) return true;
        }
        return false;
    };
    // Let the start-up settle: the first frame, and the start-up analysis
    // (1.4 s after the start) of a profile without junk locations.
    const auto settled = window_bench::Clock::now() + std::chrono::seconds(3);
    run_until(
        [&] {
            return window_bench::Clock::now() >= settled && window->isExposed() &&
                   !shared.lock()->overview_running;
        },
        std::chrono::seconds(30));
    if (pages) {
        run_page_actions(session.loop(), window, session.port(), shared, profile);
    } else {
        window_bench::Driver driver{session.loop(), run_until, [] { return -1.0; }, [] {}};
        window_bench::run_actions(driver, session.port(), shared, profile);
    }
    session.teardown();
    window_bench::remove_profile(profile);
    return 0;
}
