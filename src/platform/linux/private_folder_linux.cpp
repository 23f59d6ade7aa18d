#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/private_folder.h"

namespace brenvo {
namespace {

OsError last_error() {
    return os_error_from_errno(errno);
}

// Ours: a folder (the descriptor was opened without following a link), owned
// by this user, with no rights for the group or others.
bool is_ours(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

int open_folder_nofollow(int parent_fd, const char* name) {
    return ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

PrivateFile::PrivateFile(PrivateFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PrivateFile& PrivateFile::operator=(PrivateFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PrivateFile::~PrivateFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<OsError> PrivateFile::write(const char* data, std::size_t size) {
    if (fd_ < 0) return OsError{oserr::kInvalidHandle};
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<OsError> PrivateFile::close() {
    if (fd_ < 0) return OsError{oserr::kInvalidHandle};
    const int fd = std::exchange(fd_, -1);
    std::optional<OsError> error;
    if (::fsync(fd) != 0 && errno != EINVAL) error = last_error();
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
}

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0) ::close(fd_);
}

PrivateFileResult PrivateFolder::create_file(std::string_view name) const {
    PrivateFileResult r;
    const std::string n(name);
    if (fd_ < 0 || n.empty() || n.find('/') != std::string::npos) {
        r.error = OsError{oserr::kInvalidParameter};
        return r;
    }
    // Removing a link removes the link, never its target.
    if (::unlinkat(fd_, n.c_str(), 0) != 0 && errno != ENOENT) {
        r.error = last_error();
        return r;
    }
    const int fd = ::openat(fd_, n.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        r.error = last_error();
        return r;
    }
    r.file = PrivateFile(fd);
    return r;
}

PrivateFolderResult open_private_folder(const std::filesystem::path& parent, std::string_view name) {
    PrivateFolderResult r;
    const std::string n(name);
    if (n.empty() || n.find('/') != std::string::npos) {
        r.error = OsError{oserr::kInvalidParameter};
        return r;
    }
    const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) {
        r.error = last_error();
        return r;
    }
    int fd = -1;
    if (::mkdirat(parent_fd, n.c_str(), 0700) == 0) {
        fd = open_folder_nofollow(parent_fd, n.c_str());
        // The process's umask may have taken the owner's own rights away.
        if (fd >= 0 && ::fchmod(fd, 0700) != 0) {
            ::close(fd);
            fd = -1;
        }
    } else if (errno == EEXIST) {
        fd = open_folder_nofollow(parent_fd, n.c_str());
    }
    std::filesystem::path path = parent / n;
    if (fd < 0 || !is_ours(fd)) {
        if (fd >= 0) ::close(fd);
        // The name is taken by something that is not ours: a folder of a
        // unique name instead, made owner-only by mkdtemp itself.
        std::string tmpl = (parent / (n + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            r.error = last_error();
            ::close(parent_fd);
            return r;
        }
        path = tmpl;
        fd = open_folder_nofollow(parent_fd, path.filename().c_str());
        if (fd < 0 || !is_ours(fd)) {
            if (fd >= 0) ::close(fd);
            r.error = fd < 0 ? last_error() : OsError{oserr::kAccessDenied};
            ::close(parent_fd);
            return r;
        }
    }
    ::close(parent_fd);
    r.folder.fd_ = fd;
    r.folder.path_ = std::move(path);
    return r;
}

}  // namespace brenvo
