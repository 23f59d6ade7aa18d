#include "backend/frame/progress.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <utility>

#include "backend/frame/navigation.h"

namespace brenvo {

struct ProgressReporter::Shared {
    Backend backend;
    std::optional<std::uint64_t> request_id;
    ProgressApply apply;
    std::mutex mu;
    bool waiting = false;                   // a task is posted and has not run yet
    std::optional<ProgressReport> pending;  // newest values reported while it waits
};

ProgressReporter::ProgressReporter(Backend backend, std::optional<std::uint64_t> request_id,
                                   ProgressApply apply)
    : shared_(std::make_shared<Shared>()) {
    shared_->backend = std::move(backend);
    shared_->request_id = request_id;
    shared_->apply = std::move(apply);
}

void ProgressReporter::operator()(std::uint64_t done, std::uint64_t total, std::string_view text) const {
    if (!shared_) return;
    std::shared_ptr<Shared> sh = shared_;
    ProgressReport report;
    report.request_id = sh->request_id;
    report.done = done;
    report.total = total;
    report.text.assign(text);
    {
        std::lock_guard<std::mutex> lock(sh->mu);
        if (sh->waiting) {
            // The waiting task applies these right after its own values.
            sh->pending = std::move(report);
            return;
        }
        sh->waiting = true;
    }
    // The task applies the values of the call that posted it, then the newest
    // ones that arrived meanwhile: the first report of a run is shown as
    // reported, the last one is never lost, and nothing is applied after a
    // result task that the worker posted later.
    bool posted = sh->backend.post([sh, report = std::move(report)] {
        std::optional<ProgressReport> newer;
        {
            std::lock_guard<std::mutex> lock(sh->mu);
            newer = std::move(sh->pending);
            sh->pending.reset();
            sh->waiting = false;
        }
        auto w = sh->backend.window.upgrade();
        if (!w || !sh->apply) return;
        auto s = sh->backend.state.lock();
        sh->apply(*s, *w, report);
        if (newer) sh->apply(*s, *w, *newer);
    });
    if (!posted) {
        std::lock_guard<std::mutex> lock(sh->mu);
        sh->waiting = false;
        sh->pending.reset();
    }
}

ProgressReporter make_scan_reporter(const Backend& backend, std::uint64_t request_id, ProgressApply apply) {
    return ProgressReporter(backend, request_id, std::move(apply));
}

ProgressReporter make_plain_reporter(const Backend& backend, ProgressApply apply) {
    return ProgressReporter(backend, std::nullopt, std::move(apply));
}

namespace {
void append_decimal(std::string& out, std::uint64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}
}  // namespace

std::string progress_text_with_counts(std::string_view text, std::uint64_t done, std::uint64_t total) {
    std::string out(text);
    if (total == 0) return out;
    out += "（";
    append_decimal(out, done);
    out += "/";
    append_decimal(out, total);
    out += "）";
    return out;
}

float progress_fraction(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 0.0f;
    double f = static_cast<double>(done) / static_cast<double>(total);
    return static_cast<float>(std::min(1.0, f));
}

bool scan_report_is_current(const AppState& s, const ProgressReport& r) {
    return r.request_id && *r.request_id == s.scan_request_id && s.scan_running;
}

bool overview_report_is_current(const AppState& s, const ProgressReport& r) {
    return r.request_id && *r.request_id == s.overview_request_id && s.overview_running;
}

bool apply_tool_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!scan_report_is_current(s, r)) return false;
    s.scan_progress = progress_fraction(r.done, r.total);
    s.scan_status_text = progress_text_with_counts(r.text, r.done, r.total);
    push_shell_state(w, s);
    return true;
}

}  // namespace brenvo
