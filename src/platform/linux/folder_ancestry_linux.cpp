// The folders holding a folder as the file system holds them (platform/fs.h).
//
// Each folder above is opened from the one below it ("..") and never by a
// name of the path, so a link on the path counts for where it leads. ".."
// of the root of a mount leads to the folder the mount stands on; for a
// bind mount of a folder that is not its file system's root that is not
// where the folder really lies, so there the walk goes on from the same
// folder reached through a mount of a folder higher up in its file system,
// as the mount table (/proc/thread-self/mountinfo) names them.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/fs.h"
#include "platform/linux/mount_point.h"

namespace brenvo::fs {
namespace {

class AncestorFd {
public:
    explicit AncestorFd(int fd = -1) : fd_(fd) {}
    ~AncestorFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    AncestorFd(AncestorFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    AncestorFd(const AncestorFd&) = delete;
    AncestorFd& operator=(const AncestorFd&) = delete;
    AncestorFd& operator=(AncestorFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// What the walk reads of each folder.
struct AncestorNode {
    FileIdentity id;
    bool mount_root = false;
    std::uint64_t mount_id = 0;
    bool has_mount_id = false;
    bool folder = false;
};

bool read_ancestor_node(int fd, AncestorNode& out) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) != 0) return false;
    out.id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    out.mount_root =
        (sx.stx_attributes_mask & kMountRootAttribute) && (sx.stx_attributes & kMountRootAttribute);
    out.has_mount_id = (sx.stx_mask & STATX_MNT_ID) != 0;
    out.mount_id = sx.stx_mnt_id;
    out.folder = S_ISDIR(sx.stx_mode);
    return true;
}

// One line of /proc/self/mountinfo: the mount's id, its file system's
// device, the folder of that file system it shows, and where it stands.
struct MountTableLine {
    std::uint64_t id = 0;
    std::string device, root, point;
};

// mountinfo writes a blank, tab, line feed and backslash as "\" and three
// octal digits.
std::string mountinfo_unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// A mount table is a line per mount; this bound is far past any real one.
constexpr std::uint64_t kMountTableMaxBytes = 64u << 20;

std::vector<MountTableLine> read_mount_table() {
    std::vector<MountTableLine> out;
    // The calling thread's own mounts: a thread may have a namespace of its own.
    WholeFileRead text = read_whole_file("/proc/thread-self/mountinfo", kMountTableMaxBytes);
    if (!text.bytes) text = read_whole_file("/proc/self/mountinfo", kMountTableMaxBytes);
    if (!text.bytes) return out;
    std::string_view rest = *text.bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::vector<std::string_view> fields;
        while (!line.empty() && fields.size() < 5) {
            const std::size_t blank = line.find(' ');
            fields.push_back(line.substr(0, blank));
            line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        }
        if (fields.size() < 5) continue;
        MountTableLine m;
        for (char c : fields[0]) {
            if (c < '0' || c > '9') {
                m.id = 0;
                break;
            }
            m.id = m.id * 10 + static_cast<std::uint64_t>(c - '0');
        }
        m.device = std::string(fields[2]);
        m.root = mountinfo_unescaped(fields[3]);
        m.point = mountinfo_unescaped(fields[4]);
        if (m.id != 0 && !m.root.empty() && m.root.front() == '/') out.push_back(std::move(m));
    }
    return out;
}

// `inner` is `outer` or lies inside it, as texts of absolute paths.
std::optional<std::string_view> path_below_root(std::string_view inner, std::string_view outer) {
    if (outer == "/") return inner.substr(1);
    if (inner.size() < outer.size() || inner.substr(0, outer.size()) != outer) return std::nullopt;
    if (inner.size() == outer.size()) return std::string_view();
    if (inner[outer.size()] != '/') return std::nullopt;
    return inner.substr(outer.size() + 1);
}

// The folder a mount shows, reached through another mount of its file
// system that shows a folder higher up in it (its root, where one shows
// it), when there is one: that is where the folder really lies.
AncestorFd where_mount_lies(const AncestorNode& mount_root, const std::vector<MountTableLine>& mounts) {
    const MountTableLine* self = nullptr;
    for (const MountTableLine& m : mounts)
        if (m.id == mount_root.mount_id) self = &m;
    if (!self || self->root == "/") return AncestorFd();
    const MountTableLine* best = nullptr;
    std::string_view rest;
    for (const MountTableLine& m : mounts) {
        if (m.id == self->id || m.device != self->device || m.root.size() >= self->root.size()) continue;
        const std::optional<std::string_view> sub = path_below_root(self->root, m.root);
        if (!sub) continue;
        if (!best || m.root.size() < best->root.size()) {
            best = &m;
            rest = *sub;
        }
    }
    if (!best) return AncestorFd();
    std::string path = best->point;
    if (!rest.empty()) {
        if (path.back() != '/') path.push_back('/');
        path.append(rest);
    }
    AncestorFd fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    AncestorNode there;
    // The same folder, or a mount table that changed meanwhile: then the walk
    // goes on as the mounts stand.
    if (!fd.ok() || !read_ancestor_node(fd.get(), there) || !(there.id == mount_root.id)) return AncestorFd();
    return fd;
}

}  // namespace

std::optional<std::vector<FileIdentity>> folder_ancestry(const std::filesystem::path& p,
                                                         IdentityMemo* /*known*/) {
    if (p.empty()) return std::nullopt;
    AncestorFd fd(::open(p.c_str(), O_PATH | O_CLOEXEC));
    AncestorNode node;
    if (!fd.ok() || !read_ancestor_node(fd.get(), node)) return std::nullopt;
    std::vector<FileIdentity> out{node.id};
    if (!node.folder) {
        // A file: the folder it really is in, whatever link led to it.
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/') return std::nullopt;
        const std::filesystem::path folder = std::filesystem::path(std::string(target, n)).parent_path();
        fd = AncestorFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd.ok() || !read_ancestor_node(fd.get(), node)) return std::nullopt;
        out.push_back(node.id);
    }
    std::optional<std::vector<MountTableLine>> mounts;
    std::vector<std::uint64_t> left;  // mounts the walk moved away from
    // Each step goes one folder up, or moves to a mount of a folder higher up
    // in the same file system, each mount once: both end.
    for (int steps = 0; steps < 65536; ++steps) {
        if (node.mount_root && node.has_mount_id &&
            std::find(left.begin(), left.end(), node.mount_id) == left.end()) {
            if (!mounts) mounts = read_mount_table();
            left.push_back(node.mount_id);
            if (AncestorFd there = where_mount_lies(node, *mounts); there.ok()) {
                AncestorNode moved;
                // A folder bound onto itself leads back to the same mount.
                if (read_ancestor_node(there.get(), moved) && moved.mount_id != node.mount_id) {
                    fd = std::move(there);
                    node = moved;
                    continue;
                }
            }
        }
        AncestorFd up(::openat(fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        AncestorNode parent;
        if (!up.ok() || !read_ancestor_node(up.get(), parent)) return std::nullopt;
        if (parent.id == node.id) return out;  // the root
        out.push_back(parent.id);
        fd = std::move(up);
        node = parent;
    }
    return std::nullopt;
}

}  // namespace brenvo::fs
