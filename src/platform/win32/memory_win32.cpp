// Memory release with the Windows API: emptying working sets, and the
// system's standby list purged through the memory-list service, which needs
// the profiling privilege.
#include <windows.h>
// Needs the types of windows.h.
#include <psapi.h>
// The C runtime's heap.
#include <malloc.h>

#include "platform/memory.h"
#include "platform/native_services.h"

namespace brenvo {
namespace {

// The system information class of the memory lists and its purge command.
constexpr ULONG kSystemMemoryListInformation = 80;
constexpr ULONG kMemoryPurgeStandbyList = 4;
using NtSetSystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG);

// Enables a privilege the token holds; false when it holds none of that name.
bool enable_privilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool ok = ::LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid) &&
              ::AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr) &&
              // Succeeds with ERROR_NOT_ALL_ASSIGNED when the token lacks it.
              ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return ok;
}

class WindowsMemoryService : public MemoryService {
public:
    bool trim_current_process() override { return ::EmptyWorkingSet(::GetCurrentProcess()) != FALSE; }

    ProcessTrim trim_process(std::uint32_t pid) override {
        HANDLE process = ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        if (!process) return ProcessTrim::NotOpened;
        const bool trimmed = ::EmptyWorkingSet(process) != FALSE;
        ::CloseHandle(process);
        return trimmed ? ProcessTrim::Trimmed : ProcessTrim::NotTrimmed;
    }

    std::int32_t purge_standby_list() override {
        if (!enable_privilege(L"SeProfileSingleProcessPrivilege")) return ntstatus::kPrivilegeNotHeld;
        HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        auto set_info = ntdll ? reinterpret_cast<NtSetSystemInformationFn>(reinterpret_cast<void*>(
                                    ::GetProcAddress(ntdll, "NtSetSystemInformation")))
                              : nullptr;
        if (!set_info) return ntstatus::kNotImplemented;
        ULONG command = kMemoryPurgeStandbyList;
        return static_cast<std::int32_t>(set_info(kSystemMemoryListInformation, &command, sizeof command));
    }
};

}  // namespace

void release_free_heap() {
    // The runtime's own heap first (it decommits what it no longer needs),
    // then the process heap that new and malloc draw from.
    ::_heapmin();
    ::HeapCompact(::GetProcessHeap(), 0);
}

void set_heap_return_thresholds() {}

// Never destroyed: a detached release may still run while the process exits.
MemoryService& native::memory_service() {
    static MemoryService* real = new WindowsMemoryService;
    return *real;
}

}  // namespace brenvo
