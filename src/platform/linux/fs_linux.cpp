#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_detail.h"
#include "platform/linux/mount_point.h"
#include "platform/linux/stat_kind.h"

namespace brenvo::fs {
namespace {

OsError from_errno(int e) {
    return os_error_from_errno(e);
}

// renameat2 with RENAME_NOREPLACE, falling back to link + unlink where the
// file system does not know the flag. Each name is relative to its folder's
// descriptor (or a path with AT_FDCWD). No fault injection here.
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

}  // namespace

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

namespace {

// Writes everything `in` holds from its start into `out`, with the source's
// mode and times, and syncs it. The injected copy limit applies.
std::optional<OsError> write_copy(int in, int out, const struct stat& st, const std::string& to_text) {
    if (::lseek(in, 0, SEEK_SET) != 0) return from_errno(errno);
    const std::optional<std::uint64_t> limit = detail::copy_limit();
    std::uint64_t written = 0;
    std::vector<char> buf(1 << 16);
    for (bool first = true;; first = false) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return from_errno(errno);
        }
        if (n == 0) break;
        size_t chunk = static_cast<size_t>(n);
        if (limit && written + chunk > *limit) {
            size_t allowed = static_cast<size_t>(*limit - written);
            if (allowed > 0) write_all(out, buf.data(), allowed);
            return OsError{oserr::kDiskFull};
        }
        if (!write_all(out, buf.data(), chunk)) return from_errno(errno);
        written += chunk;
        if (first) detail::step(FsStep::CopyWriting, to_text);
    }
    ::fchmod(out, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) return from_errno(errno);
    detail::step(FsStep::CopyComplete, to_text);
    return std::nullopt;
}

// What the copy through a file without a name came to.
enum class Unnamed { Done, Failed, Refused };

// The copy into a file made without a name in the folder of `to`, given the
// name `to` once complete (linkat never replaces): killed at any point, the
// process leaves no partial file, as a file without a name goes with the last
// descriptor. Refused where the file system (or the kernel) has no such files.
Unnamed copy_unnamed(int in, const struct stat& st, const std::filesystem::path& to,
                     std::optional<OsError>& error) {
    if (detail::unnamed_temporaries_refused()) return Unnamed::Refused;
    std::filesystem::path dir = to.parent_path();
    if (dir.empty()) dir = ".";
    const int out = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        // EISDIR: a kernel that reads the flag as O_DIRECTORY alone.
        if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) return Unnamed::Refused;
        error = from_errno(e);
        return Unnamed::Failed;
    }
    detail::step(FsStep::CopyOpened, to.native());
    error = write_copy(in, out, st, to.native());
    if (error) {
        ::close(out);
        return Unnamed::Failed;
    }
    const std::string own = "/proc/self/fd/" + std::to_string(out);
    int rc = ::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
    int e = rc == 0 ? 0 : errno;
    // Without /proc the descriptor itself names the file (a right the
    // process may lack).
    if (rc != 0 && e == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
        rc = ::linkat(out, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH);
        e = rc == 0 ? 0 : errno;
        if (rc != 0 && (e == EPERM || e == ENOENT || e == EINVAL)) {
            ::close(out);
            return Unnamed::Refused;
        }
    }
    ::close(out);
    if (rc != 0) {
        error = from_errno(e);
        return Unnamed::Failed;
    }
    return Unnamed::Done;
}

// The copy of copy_file_no_replace and copy_link_target_no_replace once the
// source is open as `in` (closed here): a regular file on that very
// descriptor, or nothing is copied.
std::optional<OsError> copy_open_file(int in, const std::filesystem::path& to) {
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        int e = errno;
        ::close(in);
        return from_errno(e);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return OsError{oserr::kAccessDenied};
    }
    std::optional<OsError> error;
    switch (copy_unnamed(in, st, to, error)) {
        case Unnamed::Done:
            ::close(in);
            sync_dir_of(to);
            return std::nullopt;
        case Unnamed::Failed:
            ::close(in);
            return error;
        case Unnamed::Refused:
            break;
    }

    // A named temporary, which a process killed before its rename leaves behind.
    std::filesystem::path dir = to.parent_path();
    std::filesystem::path tmp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        tmp = dir / ("." + to.filename().string() + ".part-" + detail::temp_suffix());
        out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        int e = errno;
        ::close(in);
        return from_errno(e);
    }
    detail::step(FsStep::CopyOpened, to.native());

    auto fail = [&](OsError err) -> std::optional<OsError> {
        ::close(in);
        if (out >= 0) ::close(out);
        ::unlink(tmp.c_str());
        return err;
    };
    if (auto err = write_copy(in, out, st, to.native())) return fail(*err);
    if (::close(out) != 0) {
        out = -1;
        return fail(from_errno(errno));
    }
    out = -1;
    if (auto err = rename_noreplace_raw(AT_FDCWD, tmp.c_str(), to)) return fail(*err);
    ::close(in);
    sync_dir_of(to);
    return std::nullopt;
}

// Opens the entry for a copy without waiting: a FIFO or device neither
// blocks the open nor is read (copy_open_file refuses it).
std::optional<OsError> copy_entry(const EntryRef& from, const std::filesystem::path& to, bool follow_link) {
    if (auto f = injected_fault(path_of(from), FsOp::Read)) return f;
    if (path_exists(to)) return OsError{oserr::kAlreadyExists};
    detail::step(FsStep::BeforeCopyOpen, from.path);
    const int in = ::openat(from.dir_fd, std::string(from.name).c_str(),
                            O_RDONLY | (follow_link ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return from_errno(errno);
    return copy_open_file(in, to);
}

}  // namespace

std::optional<OsError> copy_file_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    // As the duplicate engine opens what it reads: a link put in the file's
    // place is refused.
    return copy_entry(from, to, /*follow_link=*/false);
}

std::optional<OsError> copy_link_target_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    return copy_entry(from, to, /*follow_link=*/true);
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

namespace {

// write_all for an append, cut short where a full disk is injected.
bool append_all(int fd, std::string_view text) {
    const std::uint64_t allowed = detail::take_append_bytes(text.size());
    if (!write_all(fd, text.data(), static_cast<size_t>(allowed))) return false;
    if (allowed == text.size()) return true;
    errno = ENOSPC;
    return false;
}

}  // namespace

std::optional<OsError> append_to_file(const std::filesystem::path& p, const std::string& text) {
    if (auto f = injected_fault(p, FsOp::Modify)) return f;
    // Never through a link planted at the name.
    int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return from_errno(errno);
    bool ok = append_all(fd, text);
    int e = errno;
    ::close(fd);
    if (!ok) return from_errno(e);
    return std::nullopt;
}

std::optional<OsError> append_lines(const std::filesystem::path& p, std::string_view lines, bool to_disk) {
    if (auto f = injected_fault(p, FsOp::Modify)) return f;
    constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    bool made = false;
    int fd = ::open(p.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(p.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        made = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::open(p.c_str(), kFlags);
    }
    if (fd < 0) return from_errno(errno);
    std::optional<OsError> error;
    struct stat st {};
    if (::fstat(fd, &st) != 0) error = from_errno(errno);
    char last = '\n';
    if (!error && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) error = from_errno(errno);
    if (!error && !lines.empty()) {
        // A line cut short stays one of its own.
        const std::string text = last == '\n' ? std::string(lines) : "\n" + std::string(lines);
        if (!append_all(fd, text)) error = from_errno(errno);
    }
    if (!error && to_disk && ::fdatasync(fd) != 0) error = from_errno(errno);
    ::close(fd);
    if (!error && to_disk && made) sync_dir_of(p);
    return error;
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

std::optional<OsError> replace_file_contents(const EntryRef& file, std::string_view bytes) {
    const std::string name(file.name);
    remove_leftover_temporaries(file);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = detail::writer_temp_name(name);
        fd = ::openat(file.dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return from_errno(errno);
    std::optional<OsError> error;
    if (!write_all(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) error = from_errno(errno);
    if (::close(fd) != 0 && !error) error = from_errno(errno);
    if (!error) {
        const std::string temp_path = (path_of(file).parent_path() / temp).string();
        detail::step(FsStep::BeforeReplace, temp_path);
    }
    if (!error && ::renameat(file.dir_fd, temp.c_str(), file.dir_fd, name.c_str()) != 0)
        error = from_errno(errno);
    if (error) {
        ::unlinkat(file.dir_fd, temp.c_str(), 0);
        return error;
    }
    ::fsync(file.dir_fd);
    return std::nullopt;
}

std::optional<OsError> replace_file_contents(const std::filesystem::path& file, std::string_view bytes) {
    const ParentDir dir(file);
    if (dir.error()) return dir.error();
    return replace_file_contents(dir.entry(), bytes);
}

void remove_leftover_temporaries(const EntryRef& file) {
    const int fd = ::openat(file.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<std::string> gone;
    while (const dirent* e = ::readdir(dir)) {
        const std::optional<std::uint64_t> pid = leftover_writer(file.name, e->d_name);
        if (pid && !detail::process_running(*pid)) gone.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const auto& name : gone) ::unlinkat(file.dir_fd, name.c_str(), 0);
}

void remove_leftover_temporaries(const std::filesystem::path& file) {
    const ParentDir dir(file);
    if (!dir.error()) remove_leftover_temporaries(dir.entry());
}

namespace detail {

std::uint64_t this_process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

bool process_running(std::uint64_t pid) {
    if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace detail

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
