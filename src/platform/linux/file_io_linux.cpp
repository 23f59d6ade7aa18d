#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_io.h"
#include "platform/fs.h"

namespace brenvo::fs {

WholeFileRead read_whole_file(const std::filesystem::path& p) {
    // Without O_NONBLOCK a FIFO at the name would hold the open until some
    // other program writes to it; the flag means nothing to a regular file.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {std::nullopt, os_error_from_errno(errno)};
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        // A folder, FIFO, socket or device is no file of ours, as Windows
        // refuses to open a folder as one.
        const int err = stated ? EACCES : errno;
        ::close(fd);
        return {std::nullopt, os_error_from_errno(err)};
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return {std::nullopt, os_error_from_errno(err)};
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {std::move(text), {}};
}

std::optional<OsError> write_whole_file(const std::filesystem::path& p, std::string_view bytes,
                                        FileWrite mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    switch (mode) {
        case FileWrite::Truncate:
            flags |= O_TRUNC;
            break;
        case FileWrite::TruncateNoLink:
            flags |= O_TRUNC | O_NOFOLLOW;
            break;
        case FileWrite::CreateNew:
            flags |= O_EXCL | O_NOFOLLOW;
            break;
    }
    const bool existed = mode != FileWrite::CreateNew && path_exists(p);
    const int fd = ::open(p.c_str(), flags, 0644);
    if (fd < 0) return os_error_from_errno(errno);
    int err = 0;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return std::nullopt;
    if (!existed) ::unlink(p.c_str());
    return os_error_from_errno(err);
}

std::optional<OsError> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return os_error_from_errno(errno);
    return std::nullopt;
}

// Nothing another process holds open stops a rename or an unlink here.
bool may_pass_when_retried(const OsError&) {
    return false;
}

}  // namespace brenvo::fs
