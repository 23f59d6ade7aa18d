// System figures and memory release on Windows, each checked against a
// second reading of the system.
#include <windows.h>
// Needs the types of windows.h.
#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>

#include "platform/memory.h"
#include "platform/system_info.h"

namespace brenvo {
namespace {

TEST(WindowsSystemInfo, MemoryFiguresAgreeWithThePerformanceCounters) {
    const MemoryTotals m = system_info().memory();
    EXPECT_GT(m.total_bytes, m.available_bytes);
    EXPECT_GT(m.available_bytes, 0u);
    PERFORMANCE_INFORMATION perf{};
    ASSERT_TRUE(::GetPerformanceInfo(&perf, sizeof perf));
    EXPECT_EQ(m.total_bytes / perf.PageSize, perf.PhysicalTotal);
}

TEST(WindowsSystemInfo, CpuTimesOnlyGrow) {
    const CpuTimes a = system_info().cpu_times();
    EXPECT_GT(a.busy + a.idle, 0u);
    volatile std::uint64_t spin = 0;
    for (int i = 0; i < 20000000; ++i) spin = spin + i;
    const CpuTimes b = system_info().cpu_times();
    EXPECT_GE(b.busy, a.busy);
    EXPECT_GE(b.idle, a.idle);
    const double usage = cpu_usage_between(a, b);
    EXPECT_GE(usage, 0.0);
    EXPECT_LE(usage, 100.0);
}

TEST(WindowsSystemInfo, OurProcessIsListedWithItsImage) {
    SystemInfo& info = system_info();
    const std::uint32_t self = ::GetCurrentProcessId();
    EXPECT_EQ(info.current_process_id(), self);
    const auto ids = info.process_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), self), ids.end());

    wchar_t raw[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, raw, MAX_PATH), 0u);
    const auto images = info.process_images();
    auto it =
        std::find_if(images.begin(), images.end(), [&](const ProcessImage& p) { return p.pid == self; });
    ASSERT_NE(it, images.end());
    EXPECT_EQ(it->executable, std::filesystem::path(raw));
    for (const auto& p : images) EXPECT_TRUE(p.executable.is_absolute()) << p.pid;
}

TEST(WindowsMemory, TrimsWhatCanBeOpened) {
    MemoryService& memory = memory_service();
    EXPECT_TRUE(memory.trim_current_process());
    EXPECT_EQ(memory.trim_process(::GetCurrentProcessId()), ProcessTrim::Trimmed);
    // The idle process, and an id no process has.
    EXPECT_EQ(memory.trim_process(0), ProcessTrim::NotOpened);
    EXPECT_EQ(memory.trim_process(0xFFFFFFF0u), ProcessTrim::NotOpened);
}

using NtSetSystemInformationFn = LONG(NTAPI*)(ULONG, PVOID, ULONG);

LONG direct_purge() {
    auto f = reinterpret_cast<NtSetSystemInformationFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetSystemInformation")));
    ULONG command = 4;  // purge the standby list
    return f ? f(80, &command, sizeof command) : ntstatus::kNotImplemented;
}

bool remove_privilege(const wchar_t* name) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_REMOVED;
    const bool ok = ::LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid) &&
                    ::AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr) &&
                    ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return ok;
}

TEST(WindowsMemory, StandbyPurgeReportsTheSystemsStatus) {
    // The status is the system's own answer, whatever it is: Wine keeps no
    // memory lists and its stub of the service answers success for them.
    const std::int32_t status = memory_service().purge_standby_list();
    EXPECT_EQ(status, direct_purge()) << std::hex << static_cast<std::uint32_t>(status);
    EXPECT_NE(status, ntstatus::kPrivilegeNotHeld);

    // Without the profiling privilege the system is not asked at all. (The
    // privilege is gone for the rest of this program's run.)
    if (!remove_privilege(L"SeProfileSingleProcessPrivilege"))
        GTEST_SKIP() << "the privilege cannot be removed";
    EXPECT_EQ(memory_service().purge_standby_list(), ntstatus::kPrivilegeNotHeld);
}

}  // namespace
}  // namespace brenvo
