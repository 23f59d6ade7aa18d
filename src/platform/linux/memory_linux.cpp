// Memory release on Linux: malloc_trim for this process, MADV_PAGEOUT through
// a pidfd for the others, and drop_caches for the clean page cache.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/read_file.h"
#include "platform/memory.h"
#include "platform/native_services.h"

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

namespace brenvo {
namespace {

// A process's mappings, a line each: 65,530 of them at most by default, a
// few megabytes.
std::string read_all(const std::string& path) {
    return linuxfs::read_whole_file(path, 64u << 20);
}

// Address ranges of a process's mappings, without the kernel's special areas
// that cannot be advised (the advice would fail on them).
std::vector<iovec> mapping_ranges(std::string_view maps) {
    std::vector<iovec> ranges;
    while (!maps.empty()) {
        std::size_t nl = maps.find('\n');
        std::string_view line = maps.substr(0, nl);
        maps = nl == std::string_view::npos ? std::string_view() : maps.substr(nl + 1);
        if (line.find("[vsyscall]") != std::string_view::npos ||
            line.find("[vvar]") != std::string_view::npos)
            continue;
        std::size_t dash = line.find('-');
        std::size_t space = line.find(' ');
        if (dash == std::string_view::npos || space == std::string_view::npos || dash > space) continue;
        std::uintptr_t start = 0, end = 0;
        auto r1 = std::from_chars(line.data(), line.data() + dash, start, 16);
        auto r2 = std::from_chars(line.data() + dash + 1, line.data() + space, end, 16);
        if (r1.ec != std::errc() || r2.ec != std::errc() || end <= start) continue;
        ranges.push_back(iovec{reinterpret_cast<void*>(start), static_cast<std::size_t>(end - start)});
    }
    return ranges;
}

class LinuxMemoryService : public MemoryService {
public:
    explicit LinuxMemoryService(std::filesystem::path drop_caches) : drop_caches_(std::move(drop_caches)) {}

    bool trim_current_process() override {
        // The trim reports only whether it released anything; it cannot fail.
        release_free_heap();
        return true;
    }

    ProcessTrim trim_process(std::uint32_t pid) override {
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u));
        if (pidfd < 0) return ProcessTrim::NotOpened;
        std::vector<iovec> ranges = mapping_ranges(read_all("/proc/" + std::to_string(pid) + "/maps"));
        bool advised = false;
        std::size_t i = 0;
        while (i < ranges.size()) {
            std::size_t count = std::min<std::size_t>(ranges.size() - i, IOV_MAX);
            long n = ::syscall(SYS_process_madvise, pidfd, &ranges[i], count, MADV_PAGEOUT, 0u);
            if (n < 0) {
                int err = errno;
                if (err == EINTR) continue;
                // Refusals that hold for the whole process end it here; a
                // single range that vanished or cannot be advised is passed.
                if (err != EINVAL && err != ENOMEM && err != EFAULT) break;
                ++i;
                continue;
            }
            if (n > 0) advised = true;
            // A partial result stops at the range that failed: skip that one.
            std::size_t done = static_cast<std::size_t>(n);
            std::size_t used = 0;
            while (used < count && done >= ranges[i + used].iov_len) {
                done -= ranges[i + used].iov_len;
                ++used;
            }
            i += used < count ? used + 1 : used;
        }
        ::close(pidfd);
        return advised ? ProcessTrim::Trimmed : ProcessTrim::NotTrimmed;
    }

    std::int32_t purge_standby_list() override {
        int fd = ::open(drop_caches_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return ntstatus_from_errno(errno);
        ssize_t n;
        do {
            n = ::write(fd, "1", 1);
        } while (n < 0 && errno == EINTR);
        int err = n == 1 ? 0 : (n < 0 ? errno : EIO);
        if (::close(fd) != 0 && err == 0) err = errno;
        return err == 0 ? ntstatus::kSuccess : ntstatus_from_errno(err);
    }

private:
    std::filesystem::path drop_caches_;
};

}  // namespace

void release_free_heap() {
    ::malloc_trim(0);
}

void set_heap_return_thresholds() {
    // Blocks from 1 MiB on are mappings of their own, given back when freed;
    // the free end of a heap beyond 128 KiB is given back as a free reaches
    // it (setting both keeps glibc from raising them). And no small blocks
    // kept aside unmerged: merged at once, the freed blocks of other
    // threads' heaps reach those heaps' ends, which the trim of free memory
    // does not give back otherwise (about 1 MB a heap, of the 40 a scan's
    // threads leave). The per-thread cache in front of them stays.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 10);
    ::mallopt(M_MXFAST, 0);
}

std::int32_t ntstatus_from_errno(int err) {
    switch (err) {
        case 0:
            return ntstatus::kSuccess;
        // An unprivileged caller: the same refusal the system reports for a
        // purge without the profiling privilege.
        case EPERM:
        case EACCES:
            return ntstatus::kPrivilegeNotHeld;
        case EROFS:
            return ntstatus::kAccessDenied;
        case ENOENT:
            return ntstatus::kObjectNameNotFound;
        case ENOSYS:
            return ntstatus::kNotImplemented;
        default:
            return ntstatus::kUnsuccessful;
    }
}

std::unique_ptr<MemoryService> make_linux_memory_service(const std::filesystem::path& drop_caches_path) {
    return std::make_unique<LinuxMemoryService>(drop_caches_path);
}

// Never destroyed: a detached release may still run while the process exits.
MemoryService& native::memory_service() {
    static MemoryService* real = new LinuxMemoryService("/proc/sys/vm/drop_caches");
    return *real;
}

}  // namespace brenvo
