#include "backend/overview/system_status.h"

#include <exception>

#include "backend/frame/navigation.h"
#include "backend/overview/memory_release.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/log.h"
#include "core/settings_records.h"
#include "core/text_util.h"
#include "system/status_sampler.h"
#include "window/ports/overview.h"

namespace brenvo {

void on_refresh_status_tick(const Backend& b) {
    start_status_refresh(b, StatusRefreshMode::Periodic);
}

void on_refresh_system_status(const Backend& b) {
    start_status_refresh(b, StatusRefreshMode::Manual);
}

std::chrono::steady_clock::time_point ui_monotonic_now(const Backend& b) {
    std::int64_t ms = b.loop ? b.loop->now_ms() : 0;
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

bool auto_release_due(const AppState& s, std::uint8_t memory_percent,
                      std::chrono::steady_clock::time_point now) {
    if (!s.settings->auto_release_enabled || s.auto_release_running) return false;
    if (memory_percent < s.settings->auto_release_threshold) return false;
    if (!s.last_auto_release) return true;
    // Whole seconds only: 299.999 s is still 299.
    return now >= *s.last_auto_release && std::chrono::duration_cast<std::chrono::seconds>(
                                              now - *s.last_auto_release) >= kAutoReleaseInterval;
}

void start_status_refresh(const Backend& b, StatusRefreshMode mode) {
    if (mode == StatusRefreshMode::Manual) {
        auto s = b.state.lock();
        start_counted_run(*s);
        s->status_text = "正在刷新系统状态...";
        if (auto w = b.window.upgrade()) show_busy(*w, *s);
    }
    start_worker(
        b, [b, mode] { system_status_worker(b, mode); },
        [b, mode](const std::string& error) {
            StatusResult failed;
            failed.error = error;
            apply_system_status(b, failed, mode);
        });
}

void system_status_worker(const Backend& b, StatusRefreshMode mode) {
    StatusResult result;
    result.sample = run_guarded(
        [&]() -> std::optional<SystemStatusSample> {
            return take_status_sample(mode != StatusRefreshMode::Startup);
        },
        result.error);
    b.post([b, result, mode] { apply_system_status(b, result, mode); });
}

void apply_system_status(const Backend& b, const StatusResult& result, StatusRefreshMode mode) {
    auto w = b.window.upgrade();
    if (!w) return;
    bool start_auto_release = false;
    {
        auto s = b.state.lock();
        bool manual = mode == StatusRefreshMode::Manual;
        if (result.sample) {
            s->status_sample = *result.sample;
            if (manual) s->status_text = "系统状态已更新";
            std::uint8_t percent = result.sample->memory_percent;
            auto now = ui_monotonic_now(b);
            if (auto_release_due(*s, percent, now)) {
                start_auto_release = true;
                s->auto_release_running = true;
                s->last_auto_release = now;
                push_log_entry(
                    s->log,
                    log_entry_info("内存占用 " + std::to_string(unsigned{percent}) + "%，达到自动释放阈值 " +
                                   std::to_string(unsigned{s->settings->auto_release_threshold}) + "%"));
            }
        } else {
            if (manual) s->status_text = "系统状态刷新失败";
            push_log_entry(s->log, log_entry_error("系统状态刷新失败：" + result.error));
        }
        BackendSyncGuard sync(*w);
        if (manual) {
            finish_counted_run(*s);
            push_shell_state(*w, *s);
        }
        push_system_status(*w, *s);
        push_overview_page(*w, *s);
        push_log_page(*w, *s);
    }
    if (start_auto_release) start_auto_release_worker(b);
}

}  // namespace brenvo
