#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_detail.h"
#include "platform/linux/fs_posix.h"
#include "platform/linux/mount_point.h"
#include "platform/linux/stat_kind.h"

namespace brenvo::fs {
namespace posix {

OsError from_errno(int e) {
    return os_error_from_errno(e);
}

std::optional<OsError> rename_noreplace_raw(int dir_fd, const char* name, int to_dir_fd, const char* to) {
    if (::renameat2(dir_fd, name, to_dir_fd, to, RENAME_NOREPLACE) == 0) return std::nullopt;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return from_errno(e);
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return from_errno(errno);
    if (S_ISDIR(st.st_mode)) return from_errno(e);  // folders cannot be hard-linked
    if (::linkat(dir_fd, name, to_dir_fd, to, 0) != 0) return from_errno(errno);
    if (::unlinkat(dir_fd, name, 0) != 0) {
        int ue = errno;
        ::unlinkat(to_dir_fd, to, 0);
        return from_errno(ue);
    }
    return std::nullopt;
}

std::optional<OsError> rename_noreplace_raw(int dir_fd, const char* name, const std::filesystem::path& to) {
    return rename_noreplace_raw(dir_fd, name, AT_FDCWD, to.c_str());
}

std::filesystem::path path_of(const EntryRef& e) {
    return std::filesystem::path(e.path);
}

void sync_dir_of(const std::filesystem::path& p) {
    std::filesystem::path dir = p.parent_path();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace posix

using posix::from_errno;
using posix::path_of;
using posix::rename_noreplace_raw;
using posix::sync_dir_of;
using posix::write_all;

namespace detail {

bool entry_exists(const EntryRef& e) {
    struct stat st {};
    return ::fstatat(e.dir_fd, std::string(e.name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace detail

namespace {

InfoResult info_of(int rc, const struct stat& st) {
    InfoResult r;
    if (rc != 0) {
        int e = errno;
        if (e != ENOENT && e != ENOTDIR) r.error = from_errno(e);
        return r;
    }
    r.info.kind = kind_of_mode(st.st_mode);
    r.info.size = r.info.kind == FileKind::Regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    r.info.device = static_cast<std::uint64_t>(st.st_dev);
    r.info.inode = static_cast<std::uint64_t>(st.st_ino);
    return r;
}

}  // namespace

InfoResult file_info(const std::filesystem::path& p, bool follow_links) {
    if (auto f = injected_fault(p, FsOp::Read)) return InfoResult{{}, f};
    struct stat st {};
    int rc = follow_links ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st);
    return info_of(rc, st);
}

bool path_exists(const std::filesystem::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

ParentDir::ParentDir(const std::filesystem::path& p) {
    std::string text = p.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    path_ = text;
    const std::filesystem::path normal(text);
    name_ = normal.filename().native();
    if (name_.empty() || name_ == "." || name_ == ".." || name_ == "/") {
        error_ = OsError{oserr::kInvalidParameter};
        return;
    }
    std::filesystem::path dir = normal.parent_path();
    if (dir.empty()) dir = ".";
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        missing_ = e == ENOENT || e == ENOTDIR;
        error_ = from_errno(e);
    }
}

ParentDir::~ParentDir() {
    if (fd_ >= 0) ::close(fd_);
}

InfoResult entry_info(const EntryRef& e, bool follow_links) {
    if (auto f = injected_fault(path_of(e), FsOp::Read)) return InfoResult{{}, f};
    struct stat st {};
    int rc = ::fstatat(e.dir_fd, std::string(e.name).c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
    return info_of(rc, st);
}

std::optional<OsError> rename_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    if (auto f = injected_fault(path_of(from), FsOp::Modify)) return f;
    if (detail::take_exdev_fault()) return OsError{oserr::kNotSameDevice};
    return rename_noreplace_raw(from.dir_fd, std::string(from.name).c_str(), to);
}

std::optional<OsError> remove_file(const EntryRef& e) {
    if (auto f = injected_fault(path_of(e), FsOp::Modify)) return f;
    if (::unlinkat(e.dir_fd, std::string(e.name).c_str(), 0) != 0) return from_errno(errno);
    return std::nullopt;
}

std::optional<OsError> create_machine_folder(const EntryRef& e) {
    if (auto f = injected_fault(path_of(e), FsOp::Create)) return f;
    if (::mkdirat(e.dir_fd, std::string(e.name).c_str(), 0755) != 0) return from_errno(errno);
    return std::nullopt;
}

std::optional<OsError> remove_empty_dir(const EntryRef& e) {
    if (auto f = injected_fault(path_of(e), FsOp::Modify)) return f;
    if (::unlinkat(e.dir_fd, std::string(e.name).c_str(), AT_REMOVEDIR) != 0) return from_errno(errno);
    return std::nullopt;
}

std::optional<OsError> create_directories(const std::filesystem::path& p) {
    if (auto f = injected_fault(p, FsOp::Create)) return f;
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) return from_errno(ec.value());
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return from_errno(errno);
    if (!S_ISDIR(st.st_mode)) return OsError{oserr::kAlreadyExists};
    return std::nullopt;
}

KeptFolder::KeptFolder(const EntryRef& e) : fd_(e.dir_fd) {
    if (e.dir_fd < 0) return;
    fd_ = ::fcntl(e.dir_fd, F_DUPFD_CLOEXEC, 0);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        error_ = from_errno(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return;
    }
    owned_ = true;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
}

KeptFolder::~KeptFolder() {
    if (owned_) ::close(fd_);
}

bool KeptFolder::holds_entry_of(const EntryRef& e) const {
    if (!owned_) return !error_ && e.dir_fd == fd_;
    // Held here, the folder stays what it was: a descriptor of the same
    // folder is a name of this one.
    struct stat st {};
    return e.dir_fd >= 0 && ::fstat(e.dir_fd, &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == device_ &&
           static_cast<std::uint64_t>(st.st_ino) == inode_;
}

ListResult list_directory(const std::filesystem::path& dir) {
    ListResult r;
    if (auto f = injected_fault(dir, FsOp::Read)) {
        r.error = f;
        return r;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        r.error = from_errno(errno);
        return r;
    }
    DIR* d = ::fdopendir(fd);
    if (!d) {
        r.error = from_errno(errno);
        ::close(fd);
        return r;
    }
    while (struct dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        DirEntry de;
        de.name = n;
        switch (e->d_type) {
            case DT_REG:
                de.kind = FileKind::Regular;
                break;
            case DT_DIR:
                de.kind = FileKind::Directory;
                break;
            case DT_LNK:
                de.kind = FileKind::Symlink;
                break;
            case DT_UNKNOWN: {
                struct stat st {};
                if (::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                de.kind = kind_of_mode(st.st_mode);
                break;
            }
            default:
                de.kind = FileKind::Other;
                break;
        }
        r.entries.push_back(std::move(de));
    }
    ::closedir(d);
    return r;
}

}  // namespace brenvo::fs

namespace brenvo::fs {

namespace {

std::vector<std::string> names_below_root(const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (const auto& part : p.relative_path())
        if (!part.empty() && part != ".") out.push_back(part.native());
    return out;
}

}  // namespace

NoLinkDir::NoLinkDir(const std::filesystem::path& path, const std::filesystem::path& base, bool create) {
    std::error_code ec;
    path_ = std::filesystem::absolute(path, ec).lexically_normal();
    std::filesystem::path base_path = std::filesystem::absolute(base, ec).lexically_normal();
    if (path_.filename().empty() && path_.has_relative_path()) path_ = path_.parent_path();
    const std::vector<std::string> names = names_below_root(path_), base_names = names_below_root(base_path);
    // Components from here on lie below `base`: no mount point, and made when missing.
    std::size_t first_checked = 0;
    if (base_names.size() <= names.size() && std::equal(base_names.begin(), base_names.end(), names.begin()))
        first_checked = base_names.size();
    auto fail = [&](Failure f, std::optional<OsError> error, const std::filesystem::path& at) {
        failure_ = f;
        error_ = std::move(error);
        failed_at_ = at;
    };
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        fail(Failure::Error, from_errno(errno), "/");
        if (fd >= 0) ::close(fd);
        return;
    }
    std::filesystem::path at = "/";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const char* name = names[i].c_str();
        at /= names[i];
        if (names[i] == "..") {
            fail(Failure::Error, OsError{oserr::kInvalidParameter}, at);
            ::close(fd);
            return;
        }
        int next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create && i >= first_checked) {
            if (::mkdirat(fd, name, 0755) == 0 || errno == EEXIST)
                next = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int e = errno;
            struct stat lst {};
            if (::fstatat(fd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0)
                fail(S_ISLNK(lst.st_mode)   ? Failure::Link
                     : S_ISDIR(lst.st_mode) ? Failure::Error
                                            : Failure::NotFolder,
                     from_errno(e), at);
            else
                fail(errno == ENOENT ? Failure::Missing : Failure::Error, from_errno(e), at);
            ::close(fd);
            return;
        }
        struct stat next_st {};
        if (::fstat(next, &next_st) != 0) {
            fail(Failure::Error, from_errno(errno), at);
            ::close(next);
            ::close(fd);
            return;
        }
        if (i >= first_checked && is_mount_point(next, st.st_dev, next_st)) {
            fail(Failure::Mount, std::nullopt, at);
            ::close(next);
            ::close(fd);
            return;
        }
        ::close(fd);
        fd = next;
        st = next_st;
    }
    fd_ = fd;
}

NoLinkDir::~NoLinkDir() {
    if (fd_ >= 0) ::close(fd_);
}

HeldEntry NoLinkDir::entry(std::string_view name) const {
    return HeldEntry{fd_, std::string(name), (path_ / std::string(name)).native()};
}

bool NoLinkDir::owner_only_writable() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & 022) == 0;
}

bool NoLinkDir::machine_only_writable() const {
    return owner_only_writable();
}

void NoLinkDir::restrict_writes_to_owner() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) == 0) return;
    ::fchmod(fd_, st.st_mode & 07755);
}

std::optional<OsError> rename_no_replace(const EntryRef& from, const EntryRef& to) {
    if (auto f = injected_fault(path_of(from), FsOp::Modify)) return f;
    if (detail::take_exdev_fault()) return OsError{oserr::kNotSameDevice};
    return rename_noreplace_raw(from.dir_fd, std::string(from.name).c_str(), to.dir_fd,
                                std::string(to.name).c_str());
}

}  // namespace brenvo::fs

namespace brenvo::fs {

RootedDir::RootedDir(const std::filesystem::path& root, const std::filesystem::path& below) {
    path_ = root;
    // The root as the user chose it: a link there (or above it) is theirs.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        const int e = errno;
        fail(e == ENOENT || e == ENOTDIR ? Failure::Missing : Failure::Error, from_errno(e), root);
        if (fd >= 0) ::close(fd);
        return;
    }
    root_device_ = static_cast<std::uint64_t>(st.st_dev);
    root_inode_ = static_cast<std::uint64_t>(st.st_ino);
    for (const auto& part : below) {
        const std::string& name = part.native();
        if (name.empty() || name == ".") continue;
        path_ /= part;
        if (name == ".." || name.find('/') != std::string::npos) {
            fail(Failure::Error, OsError{oserr::kInvalidParameter}, path_);
            ::close(fd);
            return;
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int e = errno;
            struct stat lst {};
            if (::fstatat(fd, name.c_str(), &lst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(lst.st_mode))
                fail(Failure::Link, std::nullopt, path_);
            else if (e == ENOENT || e == ENOTDIR)
                fail(Failure::Missing, from_errno(e), path_);
            else
                fail(Failure::Error, from_errno(e), path_);
            ::close(fd);
            return;
        }
        ::close(fd);
        fd = next;
    }
    fd_ = fd;
}

RootedDir::~RootedDir() {
    if (fd_ >= 0) ::close(fd_);
}

HeldEntry RootedDir::entry(std::string_view name) const {
    return HeldEntry{fd_, std::string(name), (path_ / std::string(name)).native()};
}

}  // namespace brenvo::fs
