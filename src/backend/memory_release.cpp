#include "backend/memory_release.h"

#include <charconv>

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

}  // namespace brenvo
