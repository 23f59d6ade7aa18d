#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dir_walk.h"
#include "platform/linux/mount_point.h"
#include "platform/linux/stat_kind.h"

namespace brenvo::fs {
namespace {

FileKind kind_of_type(unsigned char type) {
    switch (type) {
        case DT_REG:
            return FileKind::Regular;
        case DT_DIR:
            return FileKind::Directory;
        case DT_LNK:
            return FileKind::Symlink;
        case DT_UNKNOWN:
            return FileKind::Missing;
        default:
            return FileKind::Other;
    }
}

WalkIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

WalkRootStatus WalkFolder::open_root(const std::filesystem::path& root, bool follow_link, std::string& text) {
    close();
    struct stat st {};
    const int rc = follow_link ? ::stat(root.c_str(), &st) : ::lstat(root.c_str(), &st);
    if (rc != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            struct stat lst {};
            // A dangling link at the root is there, just not a folder.
            if (::lstat(root.c_str(), &lst) == 0) return WalkRootStatus::NotDirectory;
            return WalkRootStatus::Missing;
        }
        return WalkRootStatus::Unreadable;
    }
    if (!S_ISDIR(st.st_mode)) return WalkRootStatus::NotDirectory;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_link ? 0 : O_NOFOLLOW);
    fd_ = ::open(root.c_str(), flags);
    if (fd_ < 0) return errno == ENOENT ? WalkRootStatus::Missing : WalkRootStatus::Unreadable;
    struct stat held {};
    if (::fstat(fd_, &held) != 0) {
        close();
        return WalkRootStatus::Unreadable;
    }
    id_ = identity_of(held);
    text = root.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (text == "/") text.clear();
    return WalkRootStatus::Open;
}

void WalkFolder::list(std::vector<ListedEntry>& out) {
    if (fd_ < 0) return;
    if (!stream_) {
        stream_ = ::fdopendir(fd_);
        if (!stream_) return;
    }
    DIR* d = static_cast<DIR*>(stream_);
    while (struct dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        ListedEntry& r = out.emplace_back();
        r.name = n;
        r.kind = kind_of_type(e->d_type);
        r.inode = static_cast<std::uint64_t>(e->d_ino);
    }
}

bool WalkFolder::open_child(const ListedEntry& e, WalkFolder& child) const {
    child.close();
    // Only ever relative to the open parent: reopening by the path text could
    // pass through a link that replaced a folder on the way.
    child.fd_ = ::openat(fd_, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child.fd_ < 0) return false;
    // A folder mounted here (a USB disk, a network share, a bind mount of the
    // user's documents) is not this folder's content, whatever its name.
    HeldFolderStat held;
    if (!held_folder_stat(child.fd_, held) || is_mount_point(held, static_cast<dev_t>(id_.device))) {
        child.close();
        return false;
    }
    child.id_ = {static_cast<std::uint64_t>(held.device), static_cast<std::uint64_t>(held.inode)};
    return true;
}

bool WalkFolder::identity(WalkIdentity& out) const {
    if (fd_ < 0) return false;
    out = id_;
    return true;
}

bool WalkFolder::examine(const ListedEntry& e, EntryStat& out, bool /*file_identity: always read*/) const {
    struct stat st {};
    if (::fstatat(fd_, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    out.kind = kind_of_mode(st.st_mode);
    out.size = out.kind == FileKind::Regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    out.id = identity_of(st);
    return true;
}

int WalkFolder::entry_fd() const {
    return fd_;
}

void WalkFolder::close() {
    if (stream_)
        ::closedir(static_cast<DIR*>(stream_));
    else if (fd_ >= 0)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
}

std::vector<WalkIdentity> folder_identities(const std::vector<std::filesystem::path>& folders) {
    std::vector<WalkIdentity> ids;
    for (const auto& p : folders) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ids.push_back(identity_of(st));
    }
    return ids;
}

}  // namespace brenvo::fs
