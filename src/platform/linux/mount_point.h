#pragma once
// Where another file system, or a bind mount of another folder, stands in
// for a folder: the file layer refuses such a folder on a path it must hold
// as it is, and the walker never enters one below its root.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>

namespace brenvo::fs {

// STATX_ATTR_MOUNT_ROOT, where the headers are older than the flag.
inline constexpr std::uint64_t kMountRootAttribute = 0x2000;

// What one call tells of a folder held open as `fd`: its identity, and
// whether the kernel reports it as the root of a mount (kernels before 5.8
// do not; a change of device still shows a mount of another file system).
struct HeldFolderStat {
    dev_t device = 0;
    ino_t inode = 0;
    bool mount_root = false;
};
inline bool held_folder_stat(int fd, HeldFolderStat& out) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) == 0) {
        out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        out.inode = sx.stx_ino;
        out.mount_root =
            (sx.stx_attributes_mask & kMountRootAttribute) && (sx.stx_attributes & kMountRootAttribute);
        return true;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.mount_root = false;
    return true;
}

inline bool is_mount_point(const HeldFolderStat& folder, dev_t parent_device) {
    return folder.device != parent_device || folder.mount_root;
}

// The same for a folder whose stat the caller has already read.
inline bool is_mount_point(int fd, dev_t parent_device, const struct stat& st) {
    if (st.st_dev != parent_device) return true;
    HeldFolderStat folder;
    return held_folder_stat(fd, folder) && folder.mount_root;
}

}  // namespace brenvo::fs
