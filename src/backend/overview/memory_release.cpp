#include "backend/overview/memory_release.h"

#include <charconv>
#include <exception>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "core/backend_sync.h"
#include "core/bridge.h"
#include "core/log.h"
#include "window/ports/overview.h"

namespace brenvo {

std::string format_status_hex(std::int32_t status) {
    char buf[16];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(status), 16);
    return "0x" + std::string(buf, ptr);
}

std::string release_memory(MemoryService& memory, SystemInfo& info) {
    std::string own =
        memory.trim_current_process() ? "已整理当前进程工作集" : "当前进程整理失败：EmptyWorkingSet 调用失败";

    std::uint32_t self = info.current_process_id();
    std::uint64_t trimmed = 0;
    std::uint64_t skipped = 0;
    for (std::uint32_t pid : info.process_ids()) {
        if (pid == 0 || pid == self) continue;
        if (memory.trim_process(pid) == ProcessTrim::Trimmed) {
            ++trimmed;
        } else {
            ++skipped;
        }
    }
    std::string others =
        "已整理 " + std::to_string(trimmed) + " 个进程工作集，跳过 " + std::to_string(skipped) + " 个进程";

    std::int32_t status = memory.purge_standby_list();
    std::string standby =
        status < 0 ? "待机内存清理失败：NtSetSystemInformation 返回状态码 " + format_status_hex(status)
                   : "已请求清理待机内存列表";

    return own + "；" + others + "；" + standby;
}

std::string release_memory_at_least_minimum(MemoryService& memory, SystemInfo& info, WorkerClock& clock) {
    std::chrono::nanoseconds start = clock.now();
    std::string summary = release_memory(memory, info);
    std::chrono::nanoseconds elapsed = clock.now() - start;
    if (elapsed < kManualReleaseMinimum) clock.sleep_for(kManualReleaseMinimum - elapsed);
    return summary;
}

namespace {

template <class Work>
ReleaseResult run_release(Work work) {
    ReleaseResult r;
    try {
        r.text = work();
        r.ok = true;
    } catch (...) {
        r.text = exception_text(std::current_exception());
    }
    return r;
}

}  // namespace

void on_free_memory(const Backend& b) {
    start_memory_release(b);
}

void start_memory_release(const Backend& b) {
    {
        auto s = b.state.lock();
        if (s->manual_release_running) return;
        s->manual_release_running = true;
        if (auto w = b.window.upgrade()) ui::overview_port(*w).set_memory_release_running(true);
    }
    begin_counted_run(b, "正在释放内存...");
    start_worker(
        b, [b] { memory_release_worker(b); },
        [b](const std::string& error) {
            apply_memory_release_result(b, ReleaseResult{false, error});
        });
}

void start_auto_release_worker(const Backend& b) {
    start_worker(
        b, [b] { auto_release_worker(b); },
        [b](const std::string& error) {
            apply_auto_release_result(b, ReleaseResult{false, error});
        });
}

void memory_release_worker(const Backend& b) {
    ReleaseResult r = run_release(
        [] { return release_memory_at_least_minimum(memory_service(), system_info(), worker_clock()); });
    b.post([b, r] { apply_memory_release_result(b, r); });
}

void auto_release_worker(const Backend& b) {
    ReleaseResult r = run_release([] { return release_memory(); });
    b.post([b, r] { apply_auto_release_result(b, r); });
}

void apply_memory_release_result(const Backend& b, const ReleaseResult& result) {
    auto w = b.window.upgrade();
    if (!w) return;
    auto s = b.state.lock();
    s->manual_release_running = false;
    if (result.ok) {
        s->status_text = result.text;
        push_log_entry(s->log, log_entry_info(result.text));
    } else {
        s->status_text = "释放内存失败";
        push_log_entry(s->log, log_entry_error("释放内存失败：" + result.text));
    }
    finish_counted_run(*s);
    refresh_all_pages(*w, *s);
}

void apply_auto_release_result(const Backend& b, const ReleaseResult& result) {
    auto w = b.window.upgrade();
    if (!w) return;
    auto s = b.state.lock();
    s->auto_release_running = false;
    if (result.ok) {
        s->status_text = result.text;
        push_log_entry(s->log, log_entry_info("自动释放内存：" + result.text));
    } else {
        s->status_text = "自动释放内存失败";
        push_log_entry(s->log, log_entry_error("自动释放内存失败：" + result.text));
    }
    BackendSyncGuard sync(*w);
    push_shell_state(*w, *s);
    push_system_status(*w, *s);
    push_log_page(*w, *s);
}

}  // namespace brenvo
