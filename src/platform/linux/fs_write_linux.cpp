// Appends and whole-file writes: lines added to a file, and a file's contents
// replaced by a complete new file or not at all.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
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
    if (!error && to_disk) detail::step(FsStep::Flushed, p.native());
    return error;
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
