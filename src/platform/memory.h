#pragma once
// Memory services behind the memory release: trimming this process, trimming
// another process, and purging the system's standby (clean cache) memory.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace brenvo {

enum class ProcessTrim : std::uint8_t {
    Trimmed,
    NotOpened,   // the process could not be opened (gone, or not ours to open)
    NotTrimmed,  // opened, but the trim was refused or had nothing to act on
};

class MemoryService {
public:
    virtual ~MemoryService() = default;
    // Returns memory this process no longer needs to the system.
    virtual bool trim_current_process() = 0;
    virtual ProcessTrim trim_process(std::uint32_t pid) = 0;
    // Asks the system to drop its standby memory. Returns a status in the
    // Windows NTSTATUS convention: negative (as a signed 32-bit value) on failure.
    virtual std::int32_t purge_standby_list() = 0;
};

MemoryService& memory_service();

// Gives the heap memory this process has freed back to the system (the
// allocator keeps it for reuse otherwise, and a long scan's working memory
// would stay resident): glibc's trim of every arena, the Windows heaps'
// compaction. What is still in use stays where it is.
void release_free_heap();
// Called once at the start of the process, before its threads: the
// allocator's own rules of when freed memory goes back to the system stay as
// they are set here. Left to itself, glibc raises them to the size of the
// largest block freed (up to 32 MiB for a block of its own and twice that
// for the end of a heap), and the heaps of worker threads keep freed memory
// resident for good at their ends, which no trim reaches: after a deletion
// of 200,000 listed files the program stayed 250 MB above what it held.
// Nothing to set on Windows.
void set_heap_return_thresholds();
void set_memory_service_for_testing(MemoryService* service);  // nullptr restores the real one

namespace ntstatus {
constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kUnsuccessful = static_cast<std::int32_t>(0xC0000001u);
constexpr std::int32_t kNotImplemented = static_cast<std::int32_t>(0xC0000002u);
constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0xC0000022u);
constexpr std::int32_t kObjectNameNotFound = static_cast<std::int32_t>(0xC0000034u);
constexpr std::int32_t kPrivilegeNotHeld = static_cast<std::int32_t>(0xC0000061u);
}  // namespace ntstatus

// The status a refused purge reports for an errno value.
std::int32_t ntstatus_from_errno(int err);

// The Linux service with its purge pointed at another file than
// /proc/sys/vm/drop_caches (a temporary file in tests: a real purge drops the
// whole machine's caches).
std::unique_ptr<MemoryService> make_linux_memory_service(const std::filesystem::path& drop_caches_path);

}  // namespace brenvo
