// Copies of a file that never replace what is at their name, and never leave
// a partial file there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_detail.h"
#include "platform/linux/fs_posix.h"

namespace brenvo::fs {

using posix::from_errno;
using posix::path_of;
using posix::rename_noreplace_raw;
using posix::sync_dir_of;
using posix::write_all;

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

}  // namespace brenvo::fs
