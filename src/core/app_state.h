#pragma once
// The one application state record and the shared handles every closure holds.
//
// Only the UI thread locks AppState (handlers, posted tasks, timer closures).
// Workers never see it: they get copies of their inputs and report back by
// posting tasks (core/bridge.h).
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/app_types.h"
#include "core/boxed.h"
#include "core/log.h"
#include "core/selection.h"
#include "core/shared_value.h"
#include "core/version.h"

namespace brenvo {

// The features' records are only declared here: the state keeps them in
// vectors and boxes, so a field added to one compiles the files that read it
// (they include core/<feature>_records.h) and not every file that holds the
// state. The state's own constructors and assignments are in app_state.cpp.
struct JunkItem;
using CDriveItem = JunkItem;
struct RegistryCleanupEntry;
struct LargeFileItem;
struct FileScanRoot;
struct DuplicateEntry;
struct StartupItem;
struct NetworkInfoReport;
struct DiagnosisItem;
struct DnsBenchmarkRow;
struct SettingsData;
struct SystemStatusSample;
struct CleanTotals;
struct SoftwareItem;
struct UninstallResult;

namespace ui {
class MainWindow;
}

// A flag set at most once by the UI thread and read by a worker between items.
// Copies share the flag; a new run always gets a new token.
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true, std::memory_order_release); }
    bool cancelled() const { return flag_->load(std::memory_order_acquire); }
    bool same_as(const CancelToken& o) const { return flag_ == o.flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

struct AppState {
    AppState();
    ~AppState();
    AppState(const AppState&);
    AppState(AppState&&);
    AppState& operator=(const AppState&);
    AppState& operator=(AppState&&);

    // ---- Frame, navigation and settings
    Boxed<SettingsData> settings;
    std::filesystem::path settings_path;
    std::string current_page_title;
    std::string current_page_subtitle;
    std::string status_text = "就绪";
    std::uint64_t running_tasks = 0;
    CleanupTool cleanup_tool = CleanupTool::None;
    NetworkView network_view = NetworkView::Home;
    std::deque<LogEntry> log;  // newest first, at most kLogCapacity

    // ---- System status and memory
    Boxed<SystemStatusSample> status_sample;
    bool manual_release_running = false;
    bool auto_release_running = false;
    std::optional<std::chrono::steady_clock::time_point> last_auto_release;

    // ---- Overview analysis and one-click clean
    std::uint64_t overview_request_id = 0;
    std::optional<CancelToken> overview_cancel;
    bool overview_running = false;
    float overview_progress = 0.0f;
    std::string overview_status_text = "准备扫描";
    bool quick_clean_running = false;
    OptionalBox<CleanTotals> last_quick_clean;
    bool junk_scanned = false;

    // ---- Cleanup tools: one scan slot shared by junk, drive C, registry, large files, duplicates
    std::uint64_t scan_request_id = 0;
    std::optional<CancelToken> scan_cancel;
    bool scan_running = false;
    float scan_progress = 0.0f;
    std::string scan_status_text;
    bool clean_running = false;
    float clean_task_progress = 0.0f;
    std::string clean_status_text;
    // Shared with the clean workers, which take them as they were at the click.
    Shared<std::vector<JunkItem>> junk_items;
    KeySelection junk_selection;
    Shared<std::vector<CDriveItem>> cdrive_items;
    KeySelection cdrive_selection;
    bool cdrive_scanned = false;
    std::vector<RegistryCleanupEntry> registry_items;
    SelectionKeys registry_selection;
    bool registry_scanned = false;
    // Shared with the deletion workers, which take them as they were at the click.
    Shared<std::vector<LargeFileItem>> large_files;
    KeySelection large_file_selection;
    bool large_files_scanned = false;
    std::vector<FileScanRoot> large_file_roots;         // the roots of the listed files' scan
    std::vector<std::filesystem::path> scan_locations;  // filled by the setup with the defaults
    Shared<std::vector<DuplicateEntry>> duplicate_entries;
    KeySelection duplicate_selection;
    std::uint64_t duplicate_page = 0;
    std::uint64_t duplicate_group_count = 0;
    std::uint64_t duplicate_copy_count = 0;
    bool duplicate_scope_shown = true;
    // Why the scope view did not do what was asked (no folder left to scan, a
    // folder already listed or gone, a failed scan); empty once the list
    // changes or a scan starts.
    std::string duplicate_scope_notice;
    std::vector<FileScanRoot> duplicate_roots;  // the roots of the listed entries' scan
    bool folder_picker_open = false;
    bool duplicates_scanned = false;

    // The lists the window's rows were last made from: a change of the ticks
    // alone then changes only the rows whose tick changed.
    mutable ShownRows junk_rows_shown;
    mutable ShownRows cdrive_rows_shown;
    mutable ShownRows large_file_rows_shown;

    // ---- Software and startup items
    std::vector<SoftwareItem> software_items;
    std::vector<SoftwareItem> visible_software;
    std::string software_query;
    std::uint64_t software_sort_column = 0;  // 0 install date, 1 name, 2 size
    bool software_sort_descending = true;
    std::uint32_t software_source_filter = 0;
    std::uint64_t software_shown = 0;  // rows of visible_software shown, pages of 40
    bool software_loading_more = false;
    std::optional<std::string> selected_software_key;
    bool software_details_shown = false;
    std::set<std::string> background_uninstalls;
    OptionalBox<UninstallResult> last_uninstall;
    bool residue_dialog_shown = false;
    std::vector<StartupItem> startup_items;
    bool startup_loaded = false;

    // ---- Repair and network tools
    std::optional<std::size_t> pending_repair_action;
    bool repair_confirm_open = false;
    // title, confirmation text, expected effect, what happens, permission note
    std::array<std::string, 5> repair_confirm_texts;
    Boxed<NetworkInfoReport> network_report;  // the setup starts it as the placeholder report
    std::uint32_t network_status_level = 4;
    bool network_info_running = false;
    std::string diagnosis_summary = "尚未执行诊断";
    std::vector<DiagnosisItem> diagnosis_items;  // the six checks, from the setup on
    bool diagnosis_running = false;
    bool diagnosis_repairing = false;
    std::string dns_current_text = "正在加载 DNS 信息...";
    std::vector<DnsBenchmarkRow> dns_rows;  // the ten resolvers, from the setup on
    std::optional<std::size_t> fastest_dns_row;
    bool dns_testing = false;
    bool dns_task_running = false;
    // Speed test texts
    std::string speed_report = "尚未执行测速";
    std::string speed_unit = "Mbps";
    std::string speed_headline = "点击开始测速";  // the state line under the gauge
    std::string speed_latency_text = "--";
    std::string speed_jitter_text = "--";
    std::string speed_dns_text = "--";
    std::string speed_download_text = "--";
    std::string speed_adapter_text = "--";
    float speed_gauge_value = 0.0f;  // measured Mbps
    float speed_gauge_max = 100.0f;
    bool speed_test_running = false;
    bool speed_result_ok = false;

    // ---- Update
    std::string current_version = kCurrentVersion;
    std::string latest_version;
    std::string download_address;
    std::string update_changelog;
    std::string update_status_text;
    std::uint32_t download_progress = 0;
    bool update_checking = false;
    bool update_check_requested = false;
    bool update_dialog_open = false;
    bool update_available = false;
    bool update_mandatory = false;
    bool update_auto_download = false;
    bool update_downloading = false;
};

// running_tasks + 1 (never past its maximum) and - 1 (never below 0): the
// count behind the window's busy flag.
void start_counted_run(AppState& s);
void finish_counted_run(AppState& s);

// Reference-counted handle to the lock and the state. Copies share both.
// The lock is recursive: a handler that already holds it may call a helper
// that locks again (all of it on the UI thread).
class SharedState {
public:
    class Locked {
    public:
        AppState* operator->() const { return state_; }
        AppState& operator*() const { return *state_; }
        AppState& get() const { return *state_; }

    private:
        friend class SharedState;
        Locked(std::recursive_mutex& mu, AppState& s) : lock_(mu), state_(&s) {}
        std::unique_lock<std::recursive_mutex> lock_;
        AppState* state_;
    };

    SharedState() : SharedState(AppState{}) {}
    explicit SharedState(AppState initial) : inner_(std::make_shared<Inner>(std::move(initial))) {}

    // UI thread only.
    Locked lock() const { return Locked(inner_->mu, inner_->state); }
    bool same_as(const SharedState& o) const { return inner_ == o.inner_; }

private:
    struct Inner {
        explicit Inner(AppState s) : state(std::move(s)) {}
        std::recursive_mutex mu;
        AppState state;
    };
    std::shared_ptr<Inner> inner_;
};

// Weak handle to the main window port; upgraded before each use. A task
// whose window is gone drops its work.
class WindowHandle {
public:
    WindowHandle() = default;
    WindowHandle(const std::shared_ptr<ui::MainWindow>& w) : w_(w) {}  // NOLINT: implicit on purpose
    std::shared_ptr<ui::MainWindow> upgrade() const { return w_.lock(); }
    bool alive() const { return !w_.expired(); }

private:
    std::weak_ptr<ui::MainWindow> w_;
};

}  // namespace brenvo
