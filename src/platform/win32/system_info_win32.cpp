// Figures of the whole system from the Windows API: physical memory, the
// processors' cumulative times and the process list of a Toolhelp snapshot.
#include <windows.h>
// Needs the types of windows.h.
#include <tlhelp32.h>

#include "platform/native_services.h"
#include "platform/system_info.h"

namespace brenvo {
namespace {

std::uint64_t ticks(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The full path of a running process's file; empty when it cannot be read.
std::wstring image_of(std::uint32_t pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return {};
    std::wstring buf(MAX_PATH, L'\0');
    std::wstring out;
    while (true) {
        DWORD size = static_cast<DWORD>(buf.size());
        if (::QueryFullProcessImageNameW(process, 0, buf.data(), &size)) {
            out.assign(buf.data(), size);
            break;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buf.size() >= 32768) break;
        buf.resize(buf.size() * 2);
    }
    ::CloseHandle(process);
    return out;
}

class WindowsSystemInfo : public SystemInfo {
public:
    MemoryTotals memory() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status)) return {};
        return MemoryTotals{status.ullTotalPhys, status.ullAvailPhys};
    }

    CpuTimes cpu_times() override {
        FILETIME idle{}, kernel{}, user{};
        if (!::GetSystemTimes(&idle, &kernel, &user)) return {};
        // Kernel time includes the idle time.
        const std::uint64_t k = ticks(kernel), u = ticks(user), i = ticks(idle);
        return CpuTimes{k + u >= i ? k + u - i : 0, i};
    }

    std::vector<std::uint32_t> process_ids() override {
        std::vector<std::uint32_t> ids;
        for_each_process([&](const PROCESSENTRY32W& e) { ids.push_back(e.th32ProcessID); });
        return ids;
    }

    std::uint32_t current_process_id() override { return ::GetCurrentProcessId(); }

    std::vector<ProcessImage> process_images() override {
        std::vector<ProcessImage> out;
        for (std::uint32_t pid : process_ids()) {
            // The idle process and the kernel have no file.
            if (pid == 0) continue;
            std::wstring image = image_of(pid);
            if (!image.empty()) out.push_back({pid, std::filesystem::path(std::move(image))});
        }
        return out;
    }

private:
    template <typename F>
    static void for_each_process(F&& f) {
        HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
            f(entry);
        ::CloseHandle(snapshot);
    }
};

}  // namespace

// Never destroyed: detached workers may still read it while the process exits.
SystemInfo& native::system_info() {
    static SystemInfo* real = new WindowsSystemInfo;
    return *real;
}

}  // namespace brenvo
