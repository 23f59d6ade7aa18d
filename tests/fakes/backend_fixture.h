#pragma once
// A backend on virtual time for feature tests: a manual event loop, the main
// window port, the shared AppState and the context every handler receives.
//
//   brenvo::test::BackendHarness h;              // workers are deferred
//   h.install_handlers();                        // the whole callback table
//   h.clean().fire_scan_junk();                  // a handler starts a worker
//   h.settle();                                  // run workers + posted tasks
//   EXPECT_EQ(h.state()->status_text, "...");
//
// The window is reached a page at a time (h.clean(), h.network(), ...: the
// parts of window/ports/<page>.h), so that a test includes the parts it uses
// and a row of another page does not compile it. `*h.window` is the whole
// port for functions that take a ui::MainWindow&; a test that reads it whole
// (observers, the generic tables) includes window/main_window.h itself.
//
// Thread modes: Deferred (default) queues each worker body and runs it on the
// test thread when the test asks (run_next_worker / run_workers / settle), so
// tests order events exactly; Real starts std::threads and joins them in
// join_workers(); Failing refuses every start with `thread_error`.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/app_state.h"
#include "core/bridge.h"
#include "core/manual_event_loop.h"

namespace brenvo::ui {
class MainWindow;
class ShellPort;
class OverviewPort;
class QuickAccessPort;
class CleanPort;
class SoftwarePort;
class RepairPort;
class NetworkPort;
class LogPort;
// Declared with their underlying type, as the generated port declares them,
// so that the change lists below need no list of every property.
enum class PropertyId : int;
enum class ModelId : int;
}  // namespace brenvo::ui

namespace brenvo::test {

// A state holding the catalogue's fixed rows (diagnosis checks, resolvers,
// the placeholder network report), as the setup starts every window with.
AppState fresh_state();

class BackendHarness {
public:
    enum class Threads { Deferred, Real, Failing };

    explicit BackendHarness(AppState initial = fresh_state(), Threads mode = Threads::Deferred);
    ~BackendHarness();
    BackendHarness(const BackendHarness&) = delete;
    BackendHarness& operator=(const BackendHarness&) = delete;

    ManualEventLoop loop;
    std::shared_ptr<ui::MainWindow> window;
    SharedState shared;
    Backend backend;

    // The window's parts, one page each.
    ui::ShellPort& shell();
    ui::OverviewPort& overview();
    ui::QuickAccessPort& quick_access();
    ui::CleanPort& clean();
    ui::SoftwarePort& software();
    ui::RepairPort& repair();
    ui::NetworkPort& network();
    ui::LogPort& log();

    // Locked access to the state (UI thread = the test thread).
    SharedState::Locked state() const { return shared.lock(); }

    void install_handlers();
    // Locks and runs refresh_all_pages, as a result task would.
    void refresh();

    // Threads
    void set_thread_mode(Threads mode) { mode_ = mode; }
    std::string thread_error = "资源暂时不可用 (os error 8)";
    std::size_t threads_started() const { return started_; }
    std::size_t threads_refused() const { return refused_; }
    std::size_t pending_workers() const { return deferred_.size(); }
    // Runs the oldest deferred worker body on this thread; false when none.
    bool run_next_worker();
    // Runs deferred workers (also those they start) until none is left.
    std::size_t run_workers();
    // Joins the workers started in Real mode.
    void join_workers();
    // Workers, then posted tasks, until neither is left (due timers run too).
    void settle();

    // The window goes away (handles stop upgrading); the state stays.
    void close_window() { window.reset(); }
    // The UI loop ends: later posts are dropped.
    void stop_loop();

    // Every change notification of the window since construction, in order;
    // changes_of() counts one item's, e.g. changes_of("backend_sync"), or
    // changes_of(ui::PropertyId::backend_sync) where the whole port is included.
    // A name that is no property or model of the table fails the test.
    std::vector<ui::PropertyId> property_changes;
    std::vector<ui::ModelId> model_changes;
    std::size_t changes_of(ui::PropertyId id) const;
    std::size_t changes_of(ui::ModelId id) const;
    std::size_t changes_of(std::string_view name) const;

private:
    bool start_thread(std::function<void()> body, std::string& error);

    Threads mode_;
    // Settings saves of a state without a path land here, never in the
    // working folder; removed when the harness goes.
    std::filesystem::path settings_dir_;
    std::deque<std::function<void()>> deferred_;
    std::vector<std::thread> real_;
    std::size_t started_ = 0;
    std::size_t refused_ = 0;
};

// GoogleTest fixture around one harness.
class BackendTest : public ::testing::Test {
protected:
    BackendHarness h;
};

}  // namespace brenvo::test
