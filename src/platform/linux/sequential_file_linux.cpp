#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sequential_file.h"

namespace brenvo::fs {

SequentialFile& SequentialFile::operator=(SequentialFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        size_ = other.size_;
        stamp_ = other.stamp_;
        other.handle_ = kNone;
    }
    return *this;
}

bool SequentialFile::open(const std::filesystem::path& path, std::uint64_t offset) {
    close();
    // O_NONBLOCK keeps a FIFO that replaced the file from blocking the open;
    // O_NOFOLLOW refuses a link that replaced it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    handle_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (offset > 0 && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
        return false;
    size_ = static_cast<std::uint64_t>(st.st_size);
    stamp_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
              static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return true;
}

void SequentialFile::close() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

void SequentialFile::expect_sequential(std::uint64_t offset) {
    if (handle_ != kNone)
        ::posix_fadvise(static_cast<int>(handle_), static_cast<off_t>(offset), 0, POSIX_FADV_SEQUENTIAL);
}

std::int64_t SequentialFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

std::optional<std::uint64_t> open_file_limit() {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 256;
    if (lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return static_cast<std::uint64_t>(lim.rlim_cur);
}

}  // namespace brenvo::fs
