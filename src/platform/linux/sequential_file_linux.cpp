#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "platform/sequential_file.h"

namespace brenvo::fs {

namespace {

// O_NONBLOCK keeps a FIFO that replaced the file from blocking the open;
// O_NOFOLLOW refuses a link that replaced it.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;

// Cleared once the kernel or file system turns the cache-only read down.
std::atomic<bool> g_nowait_reads{true};

std::int64_t pread_retrying(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

std::intptr_t SequentialFile::open_handle(const std::string& path_text) {
    return ::open(path_text.c_str(), kReadFlags);
}

std::intptr_t SequentialFile::open_handle(const EntryRef& entry) {
    if (entry.dir_fd < 0 || entry.name.empty()) return kNone;
    return ::openat(entry.dir_fd, std::string(entry.name).c_str(), kReadFlags);
}

bool SequentialFile::regular_file_facts(std::intptr_t handle, std::uint64_t& size, FileStamp& stamp) {
    struct stat st {};
    if (::fstat(static_cast<int>(handle), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    stamp = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
             static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return true;
}

void SequentialFile::close_handle(std::intptr_t handle) {
    ::close(static_cast<int>(handle));
}

void SequentialFile::expect_sequential(std::uint64_t offset) const {
    if (handle_ != kNone)
        ::posix_fadvise(static_cast<int>(handle_), static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
}

std::int64_t SequentialFile::read_at(char* buffer, std::size_t size, std::uint64_t offset,
                                     ReadSource* source) const {
    const int fd = static_cast<int>(handle_);
    if (source != nullptr) {
        *source = ReadSource::Unknown;
        // A read that may only take what the cache holds: it answers at once
        // with EAGAIN when the bytes would have to come from the device.
        while (g_nowait_reads.load(std::memory_order_relaxed)) {
            iovec v{buffer, size};
            const ssize_t got = ::preadv2(fd, &v, 1, static_cast<off_t>(offset), RWF_NOWAIT);
            if (got >= 0) {
                *source = ReadSource::Memory;
                return got;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                *source = ReadSource::Device;
                break;
            }
            if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
                g_nowait_reads.store(false, std::memory_order_relaxed);
                break;
            }
            return -1;
        }
    }
    return pread_retrying(fd, buffer, size, offset);
}

bool path_too_long_to_open(std::string_view path_text) {
    return path_text.size() >= PATH_MAX;
}

std::optional<std::uint64_t> open_file_limit() {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 256;
    if (lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(lim.rlim_cur);
}

}  // namespace brenvo::fs
