#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>
#include <system_error>

#include "platform/block_device.h"

namespace brenvo {

namespace {

// "1" for a spinning disk, "0" otherwise; nullopt-like -1 when unreadable.
int read_flag(const std::filesystem::path& file) {
    std::ifstream in(file);
    int v = -1;
    if (!(in >> v)) return -1;
    return v;
}

}  // namespace

bool on_rotational_storage(const std::filesystem::path& path, const std::filesystem::path& sys_root) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    // dev/block/MAJOR:MINOR leads to the disk's node, or to a partition's
    // node inside its disk's; only whole disks carry queue/rotational.
    const std::string id = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::error_code ec;
    const auto node = std::filesystem::canonical(sys_root / "dev/block" / id, ec);
    if (ec) return false;
    for (const auto& dir : {node, node.parent_path()}) {
        const int flag = read_flag(dir / "queue/rotational");
        if (flag >= 0) return flag == 1;
    }
    return false;
}

bool on_rotational_storage(const std::filesystem::path& path) {
    return on_rotational_storage(path, "/sys");
}

}  // namespace brenvo
