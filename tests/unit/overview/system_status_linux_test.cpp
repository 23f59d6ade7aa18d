// The Linux reading of the system's figures: /proc's text and its folder of
// process ids. Windows has no /proc, so this file is built on Linux only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/system_info.h"
#include "support.h"

namespace brenvo {
namespace {

TEST(ProcfsTest, MeminfoAndStatParse) {
    MemoryTotals m = procfs::parse_meminfo(
        "MemTotal:       16384000 kB\nMemFree:         1000000 kB\nMemAvailable:    4096000 kB\n");
    EXPECT_EQ(m.total_bytes, 16384000ull * 1024);
    EXPECT_EQ(m.available_bytes, 4096000ull * 1024);
    // Without MemAvailable the free memory stands in.
    m = procfs::parse_meminfo("MemTotal: 2000 kB\nMemFree: 500 kB\n");
    EXPECT_EQ(m.available_bytes, 500u * 1024);
    EXPECT_EQ(procfs::parse_meminfo("garbage\n").total_bytes, 0u);

    CpuTimes t = procfs::parse_stat("cpu  10 2 3 400 5 6 7 8 9 1\ncpu0 1 1 1 1 1 1 1 1 1 1\n");
    EXPECT_EQ(t.busy, 10u + 2 + 3 + 6 + 7 + 8);
    EXPECT_EQ(t.idle, 405u);
    EXPECT_EQ(procfs::parse_stat("cpu0 1 2 3 4\n").busy, 0u);
}

TEST(ProcfsTest, ProcessListIsTheNumericEntries) {
    test::TempDir root;
    for (const char* name : {"1", "42", "4194304"}) std::filesystem::create_directory(root / name);
    for (const char* name : {"self", "1a", "sys"}) std::filesystem::create_directory(root / name);
    test::write_file(root / "meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    test::write_file(root / "stat", "cpu  1 0 0 3 0 0 0 0 0 0\n");
    auto info = procfs::make_system_info(root.path());
    std::vector<std::uint32_t> ids = info->process_ids();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 42, 4194304}));
    EXPECT_EQ(info->memory().available_bytes, 250u * 1024);
    EXPECT_EQ(info->cpu_times().idle, 3u);
}

// /proc's files report no size, so the reading alone tells one that holds
// more than its bound: a meminfo past 16 MiB reads as one that cannot be read.
TEST(ProcfsTest, AFigureFilePastItsBoundReadsAsNone) {
    test::TempDir root;
    const std::string meminfo = "MemTotal: 1000 kB\nMemAvailable: 250 kB\n";
    auto info = procfs::make_system_info(root.path());
    test::write_file(root / "meminfo", meminfo + std::string((16u << 20) - meminfo.size(), '\n'));
    EXPECT_EQ(info->memory().available_bytes, 250u * 1024) << "at the bound";
    test::write_file(root / "meminfo", meminfo + std::string((16u << 20) - meminfo.size() + 1, '\n'));
    EXPECT_EQ(info->memory().total_bytes, 0u);
}

}  // namespace
}  // namespace brenvo
