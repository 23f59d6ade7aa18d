#include "platform/linux/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/linux/registry_store_file.h"
#include "platform/os_error.h"
#include "platform/process.h"

namespace brenvo {

namespace {

using registry_file::fold_all;
using registry_file::parse_path;

StoreFileSignature signature_of(const struct stat& st) {
    StoreFileSignature s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

int errno_code(int err) {
    return windows_code_from_errno(err);
}

bool write_all(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        off += static_cast<std::size_t>(n);
    }
    return true;
}

// "512 MB", or the bytes of a limit below a megabyte.
std::string limit_text(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " 字节";
}

}  // namespace

Registry& system_registry() {
    static RegistryStore shared(RegistryStore::default_path());
    return shared;
}

RegistryStore::RegistryStore(std::filesystem::path file, std::function<bool()> elevated)
    : file_(std::move(file)), elevated_(std::move(elevated)) {
    if (!elevated_) elevated_ = [] { return process_is_elevated(); };
}

RegistryStore::~RegistryStore() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

std::filesystem::path RegistryStore::default_path() {
    XdgKnownFolders xdg(XdgEnvironment::from_process());
    std::optional<std::filesystem::path> data = xdg.path(KnownFolder::LocalAppData);
    std::filesystem::path base = data ? *data : std::filesystem::path(".");
    return base / "brenvo-platform" / "registry.json";
}

std::string RegistryStore::damage_text() const {
    std::lock_guard lock(mu_);
    return damage_;
}

void RegistryStore::fail_next_operations(RegistryRoot root, std::string_view path, int code, int count,
                                         int skip) {
    std::vector<std::string> names;
    if (parse_path(path, &names) != 0 || count <= 0) return;
    std::lock_guard lock(mu_);
    op_faults_.push_back(OperationFault{root, fold_all(names), code, count, std::max(skip, 0)});
}

void RegistryStore::fail_next_commit(CommitStage stage, int code) {
    std::lock_guard lock(mu_);
    commit_fault_stage_ = stage;
    commit_fault_code_ = code;
}

void RegistryStore::clear_faults() {
    std::lock_guard lock(mu_);
    op_faults_.clear();
    commit_fault_code_ = 0;
}

void RegistryStore::set_read_only_for_testing(bool read_only) {
    std::lock_guard lock(mu_);
    read_only_ = read_only;
}

void RegistryStore::set_size_limit_for_testing(std::uint64_t bytes) {
    std::lock_guard lock(mu_);
    size_limit_ = bytes;
}

std::uint64_t RegistryStore::files_written() const {
    std::lock_guard lock(mu_);
    return files_written_;
}

std::uint64_t RegistryStore::size_limit() const {
    return size_limit_ != 0 ? size_limit_ : kMaxStoreBytes;
}

int RegistryStore::open_for_writing(const std::string& path, int flags) const {
    if (read_only_) {
        errno = EACCES;
        return -1;
    }
    return ::open(path.c_str(), flags, 0600);
}

int RegistryStore::take_operation_fault(RegistryRoot root, const std::vector<std::string>& keys) {
    for (auto it = op_faults_.begin(); it != op_faults_.end(); ++it) {
        if (it->root != root || it->path.size() > keys.size()) continue;
        if (!std::equal(it->path.begin(), it->path.end(), keys.begin())) continue;
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        const int code = it->code;
        if (--it->remaining <= 0) op_faults_.erase(it);
        return code;
    }
    return 0;
}

bool RegistryStore::may_change(RegistryRoot root) const {
    return root == RegistryRoot::Hkcu || elevated_();
}

int RegistryStore::damaged(std::string why, const std::string& path) {
    damage_ = (path.empty() ? file_.string() : path) + "：" + std::move(why);
    return regerr::kBadDatabase;
}

int RegistryStore::begin(bool exclusive) {
    const std::string lock_path = file_.string() + ".lock";
    // flock takes either lock on a descriptor opened for reading, so the lock
    // file is never opened for writing by a reader, and a store the user may
    // only read is still read under its lock. Without O_NONBLOCK a FIFO at
    // the name would hold the open until someone writes to it.
    if (lock_fd_ < 0) lock_fd_ = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lock_fd_ < 0 && exclusive) {
        if (file_.has_parent_path()) {
            std::error_code ec;
            if (read_only_ && !std::filesystem::is_directory(file_.parent_path()))
                ec = std::make_error_code(std::errc::permission_denied);
            else
                std::filesystem::create_directories(file_.parent_path(), ec);
            if (ec) return errno_code(ec.value());
        }
        lock_fd_ = open_for_writing(lock_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK);
        if (lock_fd_ < 0) return errno_code(errno);
    }
    if (lock_fd_ >= 0) {
        struct stat st {};
        if (::fstat(lock_fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(lock_fd_);
            lock_fd_ = -1;
            return damaged("锁文件不是普通文件", lock_path);
        }
    }
    if (lock_fd_ < 0) {
        // No lock to take (no folder yet, no lock file and no right to make
        // one, or one the user may not open): a reader reads without it.
        // Writers only ever rename a whole new file into place, so the read
        // sees one complete version, and load_if_changed() keeps the
        // signature of the very file it read.
        return load_if_changed();
    }
    while (::flock(lock_fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) return errno_code(errno);
    }
    const int err = load_if_changed();
    if (err != 0) {
        end();
        return err;
    }
    // No other writer holds the lock now: a temporary file of a writer
    // that no longer runs is what a kill left behind.
    if (exclusive && !read_only_) fs::remove_leftover_temporaries(file_);
    return 0;
}

void RegistryStore::end() {
    if (lock_fd_ >= 0) ::flock(lock_fd_, LOCK_UN);
}

int RegistryStore::load_if_changed() {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno_code(errno);
        if (!cache_ || cache_->signature.exists) cache_ = std::make_unique<Snapshot>();
        damage_.clear();
        return 0;
    }
    if (cache_ && cache_->signature == signature_of(st)) return 0;
    cache_.reset();
    // A FIFO, a device or a folder is never opened: opening a FIFO waits for
    // a writer, and a device such as /dev/zero reads without end.
    if (!S_ISREG(st.st_mode)) return damaged("不是普通文件");
    const std::uint64_t limit = size_limit();
    if (static_cast<std::uint64_t>(st.st_size) > limit)
        return damaged("大于 " + limit_text(limit) + " 的上限");
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno_code(errno);
    struct stat fst {};
    std::string text;
    bool ok = ::fstat(fd, &fst) == 0;
    int read_err = ok ? 0 : errno;
    bool regular = !ok || S_ISREG(fst.st_mode);  // the name may have been replaced since the stat
    char buf[65536];
    while (ok && regular && text.size() <= limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            read_err = errno;
        }
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return errno_code(read_err);
    if (!regular) return damaged("不是普通文件");
    if (text.size() > limit) return damaged("大于 " + limit_text(limit) + " 的上限");
    auto snap = std::make_unique<Snapshot>();
    if (std::string why = registry_file::read(text, snap.get()); !why.empty()) return damaged(std::move(why));
    snap->signature = signature_of(fst);
    cache_ = std::move(snap);
    damage_.clear();
    return 0;
}

int RegistryStore::commit() {
    const std::string text = registry_file::text_of(*cache_) + "\n";
    if (text.size() > size_limit()) return oserr::kNotEnoughMemory;

    const int fault = commit_fault_code_;
    const CommitStage fault_stage = commit_fault_stage_;
    commit_fault_code_ = 0;

    const std::string temp =
        file_.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++temp_counter_);
    const int fd = open_for_writing(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
    if (fd < 0) return errno_code(errno);
    int err = 0;
    if (fault != 0 && fault_stage == CommitStage::WriteTemp) {
        err = fault;
    } else if (!write_all(fd, text) || ::fsync(fd) != 0) {
        err = errno_code(errno);
    }
    if (::close(fd) != 0 && err == 0) err = errno_code(errno);
    if (err != 0) {
        ::unlink(temp.c_str());
        return err;
    }
    if (fault != 0 && fault_stage == CommitStage::BeforeRename) return fault;  // as if the process died here
    if (::rename(temp.c_str(), file_.c_str()) != 0) {
        err = errno_code(errno);
        ::unlink(temp.c_str());
        return err;
    }
    ++files_written_;
    const std::filesystem::path dir =
        file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0) {
        cache_->signature = signature_of(st);
    } else {
        cache_.reset();
    }
    return 0;
}

// Checks a change against `to` and makes it there. Every check comes before
// the first edit, so a refused change leaves `to` as it was. `changed` tells
// whether anything was made (creating a key that is there makes nothing).

}  // namespace brenvo
