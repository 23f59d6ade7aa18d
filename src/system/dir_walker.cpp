#include "system/dir_walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>

#include "core/path_util.h"
#include "platform/fs.h"

namespace brenvo {
namespace {

std::mutex g_protected_mutex;
std::optional<std::filesystem::path> g_protected_dir;

struct Identity {
    std::uint64_t dev = 0, ino = 0;
    bool operator==(const Identity&) const = default;
};

WalkKind kind_of_mode(mode_t m) {
    if (S_ISREG(m)) return WalkKind::Regular;
    if (S_ISDIR(m)) return WalkKind::Directory;
    if (S_ISLNK(m)) return WalkKind::Symlink;
    return WalkKind::Other;
}

struct RawEntry {
    std::string name;
    unsigned char type;
    std::uint64_t ino;
};

class Walker {
public:
    Walker(const WalkOptions& options, const WalkVisitor& visit)
        : opt_(options), visit_(visit), faults_(fs::faults_installed()) {
        std::vector<std::filesystem::path> skip = options.excluded;
        if (options.skip_program_data) {
            auto p = walk_protected_dir();
            if (!p.empty()) skip.push_back(p);
        }
        for (const auto& p : skip) {
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                excluded_.push_back(
                    {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
        }
    }

    bool is_excluded(const struct stat& st) const {
        Identity id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        for (const auto& e : excluded_)
            if (e == id) return true;
        return false;
    }

    bool cancelled() const { return opt_.cancel && opt_.cancel->load(std::memory_order_relaxed); }

    // Walks the open folder `fd` (taken over and closed here), whose path is
    // buf_. Returns false when the whole walk must end (status_ says why).
    bool walk(int fd, int depth) {
        DIR* d = ::fdopendir(fd);
        if (!d) {
            ::close(fd);
            return true;
        }
        std::vector<RawEntry> raw;
        while (struct dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            raw.push_back({n, e->d_type, static_cast<std::uint64_t>(e->d_ino)});
        }
        // Keep the descriptor for the *at calls below; the stream is done.
        int dfd = ::dirfd(d);
        bool go_on = true;
        for (const auto& r : raw) {
            if (cancelled()) {
                status_ = WalkStatus::Cancelled;
                go_on = false;
                break;
            }
            const size_t base = buf_.size();
            buf_ += '/';
            buf_ += r.name;
            bool ok = visit_entry(dfd, r, depth);
            buf_.resize(base);
            if (!ok) {
                go_on = false;
                break;
            }
        }
        ::closedir(d);
        return go_on;
    }

    void fill(WalkEntry& e, const RawEntry& r, int depth, int dfd) {
        e.path_text = buf_;
        e.dir_fd = dfd;
        if (opt_.fill_path) e.path = buf_;
        e.name = r.name;
        e.depth = depth;
    }

    bool visit_entry(int dfd, const RawEntry& r, int depth) {
        if (faults_ && fs::injected_fault(std::filesystem::path(buf_), fs::FsOp::Read)) return true;

        WalkKind kind;
        struct stat st {};
        bool have_stat = false;
        switch (r.type) {
            case DT_REG:
                kind = WalkKind::Regular;
                break;
            case DT_DIR:
                kind = WalkKind::Directory;
                break;
            case DT_LNK:
                kind = WalkKind::Symlink;
                break;
            case DT_UNKNOWN:
                if (::fstatat(dfd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
                have_stat = true;
                kind = kind_of_mode(st.st_mode);
                break;
            default:
                kind = WalkKind::Other;
                break;
        }

        if (kind == WalkKind::Directory) {
            // Only ever relative to the open parent: reopening by the path text
            // could pass through a link that replaced a folder on the way.
            int cfd = ::openat(dfd, r.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // Vanished, unreadable, replaced by something else, or no
            // descriptor left: skip it.
            if (cfd < 0) return true;
            if (::fstat(cfd, &st) != 0 || is_excluded(st)) {
                ::close(cfd);
                return true;
            }
            WalkEntry e;
            e.kind = WalkKind::Directory;
            e.device = static_cast<std::uint64_t>(st.st_dev);
            e.inode = static_cast<std::uint64_t>(st.st_ino);
            if (!opt_.contents_first) {
                fill(e, r, depth, dfd);
                WalkAction a = visit_(e);
                if (a == WalkAction::Stop) {
                    ::close(cfd);
                    status_ = WalkStatus::Stopped;
                    return false;
                }
                if (a == WalkAction::SkipDirectory) {
                    ::close(cfd);
                    return true;
                }
                return walk(cfd, depth + 1);
            }
            if (!walk(cfd, depth + 1)) return false;
            if (cancelled()) {
                status_ = WalkStatus::Cancelled;
                return false;
            }
            fill(e, r, depth, dfd);
            if (visit_(e) == WalkAction::Stop) {
                status_ = WalkStatus::Stopped;
                return false;
            }
            return true;
        }

        WalkEntry e;
        e.kind = kind;
        e.inode = r.ino;
        if (!have_stat && (opt_.stat_files || kind != WalkKind::Regular)) {
            // Files need their size; links and special files their identity.
            if (::fstatat(dfd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
            have_stat = true;
            WalkKind now = kind_of_mode(st.st_mode);
            if (now == WalkKind::Directory) return true;  // swapped for a folder meanwhile
            e.kind = kind = now;
        }
        if (have_stat) {
            e.device = static_cast<std::uint64_t>(st.st_dev);
            e.inode = static_cast<std::uint64_t>(st.st_ino);
            if (kind == WalkKind::Regular) e.size = static_cast<std::uint64_t>(st.st_size);
        }
        fill(e, r, depth, dfd);
        if (visit_(e) == WalkAction::Stop) {
            status_ = WalkStatus::Stopped;
            return false;
        }
        return true;
    }

    std::string buf_;  // path of the folder being walked, then of the entry
    WalkStatus status_ = WalkStatus::Completed;

private:
    const WalkOptions& opt_;
    const WalkVisitor& visit_;
    bool faults_;
    std::vector<Identity> excluded_;
};

}  // namespace

void set_walk_protected_dir(std::optional<std::filesystem::path> dir) {
    std::lock_guard lock(g_protected_mutex);
    g_protected_dir = std::move(dir);
}

std::filesystem::path walk_protected_dir() {
    {
        std::lock_guard lock(g_protected_mutex);
        if (g_protected_dir) return *g_protected_dir;
    }
    return data_root_dir();
}

WalkStatus walk_directory(const std::filesystem::path& root, const WalkOptions& options,
                          const WalkVisitor& visit) {
    if (fs::faults_installed() && fs::injected_fault(root, fs::FsOp::Read)) return WalkStatus::RootUnreadable;
    struct stat st {};
    int rc = options.follow_root_link ? ::stat(root.c_str(), &st) : ::lstat(root.c_str(), &st);
    if (rc != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            struct stat lst {};
            // A dangling link at the root is there, just not a folder.
            if (::lstat(root.c_str(), &lst) == 0) return WalkStatus::RootNotDirectory;
            return WalkStatus::RootMissing;
        }
        return WalkStatus::RootUnreadable;
    }
    if (!S_ISDIR(st.st_mode)) return WalkStatus::RootNotDirectory;
    if (options.cancel && options.cancel->load(std::memory_order_relaxed)) return WalkStatus::Cancelled;

    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (options.follow_root_link ? 0 : O_NOFOLLOW);
    int fd = ::open(root.c_str(), flags);
    if (fd < 0) {
        if (errno == ENOENT) return WalkStatus::RootMissing;
        return WalkStatus::RootUnreadable;
    }
    Walker w(options, visit);
    if (::fstat(fd, &st) == 0 && w.is_excluded(st)) {
        ::close(fd);
        return WalkStatus::Completed;
    }
    w.buf_ = root.string();
    while (w.buf_.size() > 1 && w.buf_.back() == '/') w.buf_.pop_back();
    if (w.buf_ == "/") w.buf_.clear();
    w.walk(fd, 1);
    return w.status_;
}

}  // namespace brenvo
