#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_io.h"
#include "platform/fs.h"

namespace brenvo::fs {

namespace {

WholeFileRead read_failure(int code) {
    return {std::nullopt, OsError{code}};
}

// Reads the open file `fd` (closed here) to its end, no more than `max_bytes`.
WholeFileRead read_open_file(int fd, std::uint64_t max_bytes) {
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        // A folder, FIFO, socket or device is no file of ours, as Windows
        // refuses to open a folder as one.
        const int err = stated ? EACCES : errno;
        ::close(fd);
        return {std::nullopt, os_error_from_errno(err)};
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
        ::close(fd);
        return read_failure(oserr::kFileCorrupt);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        // One byte past the bound is enough to tell a file that grew past it.
        const std::uint64_t room = max_bytes - std::min<std::uint64_t>(text.size(), max_bytes) + 1;
        const ssize_t n =
            ::read(fd, buf, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, room)));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return {std::nullopt, os_error_from_errno(err)};
        }
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > max_bytes) {
            ::close(fd);
            return read_failure(oserr::kFileCorrupt);
        }
    }
    ::close(fd);
    return {std::move(text), {}};
}

}  // namespace

WholeFileRead read_whole_file(const std::filesystem::path& p, std::uint64_t max_bytes) {
    // Without O_NONBLOCK a FIFO at the name would hold the open until some
    // other program writes to it; the flag means nothing to a regular file.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {std::nullopt, os_error_from_errno(errno)};
    return read_open_file(fd, max_bytes);
}

WholeFileRead read_whole_file(const EntryRef& e, std::uint64_t max_bytes) {
    const std::string name(e.name);
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return read_failure(oserr::kInvalidParameter);
    const int fd =
        ::openat(e.dir_fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ELOOP && ::fstatat(e.dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            return read_failure(oserr::kCantAccessFile);
        return {std::nullopt, os_error_from_errno(err)};
    }
    return read_open_file(fd, max_bytes);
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
