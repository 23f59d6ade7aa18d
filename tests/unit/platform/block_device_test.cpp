#include "platform/block_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

#include "support.h"

namespace brenvo {
namespace {

using test::TempDir;
using test::write_file;

// A block-device tree where the device holding `dir` is `node` below
// devices/disk (a whole disk "sda" or its partition "sda/sda1").
std::filesystem::path fake_sys(const TempDir& dir, const std::string& node, const char* flag) {
    struct stat st {};
    EXPECT_EQ(::stat(dir.path().c_str(), &st), 0);
    const std::filesystem::path sys = dir / "sys";
    std::filesystem::create_directories(sys / "devices/disk" / node);
    if (flag != nullptr) write_file(sys / "devices/disk/sda/queue/rotational", flag);
    std::filesystem::create_directories(sys / "dev/block");
    std::filesystem::create_directory_symlink(
        "../../devices/disk/" + node,
        sys / "dev/block" / (std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev))));
    return sys;
}

TEST(RotationalStorage, ReadFromTheDiskOfThePathsDevice) {
    struct Case {
        const char* node;
        const char* flag;  // nullptr: the disk offers none
        bool rotational;
    };
    const Case cases[] = {
        {"sda", "1\n", true},       {"sda", "0\n", false},   {"sda/sda1", "1\n", true},
        {"sda/sda1", "0\n", false}, {"sda", nullptr, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::filesystem::path sys = fake_sys(dir, c.node, c.flag);
        EXPECT_EQ(on_rotational_storage(dir.path(), sys), c.rotational)
            << c.node << " " << (c.flag ? c.flag : "-");
    }
    TempDir dir;
    EXPECT_FALSE(on_rotational_storage(dir.path(), dir / "no-sys"));
    EXPECT_FALSE(on_rotational_storage(dir / "missing", "/sys"));
}

}  // namespace
}  // namespace brenvo
