#include "backend/update/update_flow.h"

#include <algorithm>
#include <mutex>

#include "backend/frame/navigation.h"
#include "backend/frame/window_shell.h"
#include "backend/pages/page_setters.h"
#include "backend/update/update.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/text_util.h"

namespace brenvo {

namespace {

class NoFrame : public UpdateFrame {
public:
    void show_from_tray() override {}
    void remove_tray_icon() override {}
};

class ShellFrame : public UpdateFrame {
public:
    explicit ShellFrame(std::weak_ptr<WindowShell> shell) : shell_(std::move(shell)) {}
    void show_from_tray() override {
        if (auto s = shell_.lock()) s->show_from_tray();
    }
    void remove_tray_icon() override {
        if (auto s = shell_.lock()) s->remove_tray_icon();
    }

private:
    std::weak_ptr<WindowShell> shell_;
};

std::mutex g_frame_mutex;
std::shared_ptr<UpdateFrame> g_frame;

// The busy line and the update dialog, which each step of the flow changes together.
void push_update_state(ui::MainWindow& w, const AppState& s) {
    push_shell_state(w, s);
    push_update_dialog(w, s);
}

}  // namespace

// ---- Frame

void set_update_frame(std::shared_ptr<UpdateFrame> frame) {
    std::lock_guard<std::mutex> lock(g_frame_mutex);
    g_frame = std::move(frame);
}

UpdateFrame& update_frame() {
    static NoFrame none;
    std::lock_guard<std::mutex> lock(g_frame_mutex);
    return g_frame ? *g_frame : none;
}

std::shared_ptr<UpdateFrame> update_frame_of(std::weak_ptr<WindowShell> shell) {
    return std::make_shared<ShellFrame>(std::move(shell));
}

// ---- UI thread

ProgressReporter make_download_reporter(const Backend& backend) {
    return make_plain_reporter(backend, apply_download_progress);
}

void apply_download_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    s.download_progress = static_cast<std::uint32_t>(std::min<std::uint64_t>(r.done, 100));
    s.update_status_text = r.text;
    push_update_dialog(w, s);
}

void start_startup_update_check(const Backend& b) {
    {
        auto s = b.state.lock();
        if (s->update_check_requested) return;
    }
    start_update_check(b, false);
}

void start_update_check(const Backend& b, bool manual) {
    {
        auto s = b.state.lock();
        const auto w = b.window.upgrade();
        s->update_check_requested = true;
        if (s->update_downloading) {
            if (manual) {
                s->update_dialog_open = true;
                if (w) push_update_dialog(*w, *s);
            }
            return;
        }
        if (s->update_checking) {
            if (manual) {
                s->update_dialog_open = true;
                s->update_status_text = "正在检查更新...";
                s->status_text = "正在检查更新...";
                if (w) push_update_state(*w, *s);
            }
            return;
        }
        if (s->update_mandatory && s->update_available) {
            s->update_dialog_open = true;
            if (w) push_update_dialog(*w, *s);
            return;
        }
        s->update_checking = true;
        s->update_dialog_open = manual;
        s->update_available = false;
        s->update_mandatory = false;
        s->update_auto_download = false;
        s->latest_version.clear();
        s->download_address.clear();
        s->update_changelog.clear();
        s->download_progress = 0;
        s->current_version = kCurrentVersion;
        s->update_status_text = "正在检查更新...";
        s->status_text = "正在检查更新...";
        if (w) push_update_state(*w, *s);
    }
    const MakerServiceConfig config = maker_service_config();
    start_worker(
        b,
        [b, manual, config] {
            UpdateCheckResult result = fetch_update_info(config);
            b.post([b, result, manual] { check_for_update(b, result, manual); });
        },
        [b, manual](const std::string& error) {
            UpdateCheckResult failed;
            failed.error = error;
            check_for_update(b, failed, manual);
        });
}

void check_for_update(const Backend& b, const UpdateCheckResult& result, bool manual) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        s.update_checking = false;
        const bool show = manual || s.update_dialog_open;
        if (!result.payload) {
            s.update_available = false;
            s.update_dialog_open = show;
            s.update_status_text = "检查更新失败：" + result.error;
            s.status_text = "检查更新失败";
            push_log_entry(s.log,
                           log_entry_error(with_detail("检查更新失败：" + result.error, result.detail)));
        } else if (version_is_newer(result.payload->version, kCurrentVersion)) {
            const UpdatePayload& p = *result.payload;
            s.update_dialog_open = true;
            s.update_available = true;
            s.latest_version = p.version;
            s.download_address = p.url.empty() ? p.downurl : p.url;
            s.update_changelog = html_to_text(p.updatelog);
            s.update_mandatory = p.must == 1;
            s.update_auto_download = p.auto_download == 1;
            if (p.must == 1) {
                s.update_status_text = "发现重要更新，请立即更新";
            } else if (p.auto_download == 1) {
                s.update_status_text = "发现新版本，将自动开始下载...";
            } else {
                s.update_status_text = "发现新版本";
            }
            s.status_text = "发现新版本 v" + s.latest_version;
            push_log_entry(s.log, log_entry_info("检查更新：发现 v" + s.latest_version));
        } else {
            s.update_available = false;
            s.update_dialog_open = show;
            s.update_status_text = "当前已是最新版本";
            s.status_text = "当前已是最新版本";
            push_log_entry(s.log, log_entry_info("检查更新：当前已是最新版本"));
        }
        push_update_state(w, s);
        push_log_page(w, s);
        if (s.update_available && s.update_mandatory) {
            update_frame().show_from_tray();
        }
        if (s.update_available && s.update_auto_download && !s.update_mandatory && b.loop) {
            b.loop->start_timer(std::chrono::milliseconds(500), [b] { start_update_download(b); });
        }
    });
}

void start_update_download(const Backend& b) {
    DownloadJob job;
    {
        auto s = b.state.lock();
        const auto w = b.window.upgrade();
        if (s->update_downloading || !s->update_available) return;
        if (trim_view(s->download_address).empty()) {
            s->update_status_text = "更新地址为空，请稍后重试";
            if (w) push_update_dialog(*w, *s);
            return;
        }
        s->update_downloading = true;
        s->download_progress = 0;
        s->update_status_text = "正在连接...";
        job.address = s->download_address;
        job.version = s->latest_version;
        if (w) push_update_dialog(*w, *s);
    }
    job.temp_dir = update_temp_dir();
    job.timeout = maker_service_config().download_timeout;
    ProgressReporter reporter = make_download_reporter(b);
    start_worker(
        b,
        [b, job, reporter] {
            DownloadOutcome outcome =
                download_and_install_update(job, [&](int percent, const std::string& text) {
                    reporter(static_cast<std::uint64_t>(percent), 100, text);
                });
            b.post([b, outcome] { apply_download_result(b, outcome); });
        },
        [b](const std::string& error) {
            apply_download_result(b, DownloadOutcome{error.empty() ? "无法启动下载" : error, {}});
        });
}

void apply_download_result(const Backend& b, const DownloadOutcome& outcome) {
    bool quit = false;
    const std::string& error = outcome.error;
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        if (error.empty()) {
            s.download_progress = 100;
            s.update_status_text = "下载完成，正在启动安装程序...";
            s.status_text = "更新程序已启动，软件即将退出";
            push_update_state(w, s);
            quit = true;
            return;
        }
        s.update_downloading = false;
        s.update_status_text = "下载失败：" + error;
        s.status_text = "下载更新失败";
        push_log_entry(s.log, log_entry_error(with_detail("下载更新失败：" + error, outcome.detail)));
        push_update_state(w, s);
        push_log_page(w, s);
    });
    if (quit) {
        update_frame().remove_tray_icon();
        if (b.loop) b.loop->quit();
    }
}

// ---- Handlers

void on_dismiss_update(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        if (s.update_downloading || s.update_checking || s.update_mandatory) return;
        s.update_dialog_open = false;
        push_update_dialog(w, s);
    });
}

void on_update_now(const Backend& b) {
    start_update_download(b);
}

}  // namespace brenvo
