// Times the junk clean's moves into the quarantine: a tree of small files is
// made under <folder>, cleaned with clean_junk_items into a data root beside
// it, and made again for the next round; only the clean is timed.
// Prints the best and median wall time and the least processor time (user
// and system) of the rounds.
// Usage: bench_junk_clean_moves <folder> [--files N] [--per-folder K]
//        [--repeat R] [--across]
// --across makes every rename fail as across volumes, so each file takes the
// copy fallback.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "backend/clean/junk.h"
#include "platform/fs.h"

namespace {

void make_tree(const std::filesystem::path& root, std::uint64_t files, std::uint64_t per_folder) {
    for (std::uint64_t i = 0; i < files; ++i) {
        const auto dir = root / ("d" + std::to_string(i / per_folder));
        if (i % per_folder == 0) std::filesystem::create_directories(dir);
        std::ofstream(dir / ("f" + std::to_string(i) + ".tmp")) << "junk " << i;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--files N] [--per-folder K] [--repeat R] [--across]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path base = argv[1];
    std::uint64_t files = 100000, per_folder = 1000;
    int repeat = 3;
    bool across = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
            files = std::strtoull(argv[++i], nullptr, 10);
        if (std::strcmp(argv[i], "--per-folder") == 0 && i + 1 < argc)
            per_folder = std::max<std::uint64_t>(1, std::strtoull(argv[++i], nullptr, 10));
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--across") == 0) across = true;
    }
    std::vector<double> times, cpu_times;
    for (int r = 0; r < repeat; ++r) {
        const auto round = base / ("round" + std::to_string(r));
        std::error_code ec;
        std::filesystem::remove_all(round, ec);
        const auto junk = round / "junk", data = round / "data";
        make_tree(junk, files, per_folder);
        brenvo::fs::FsFaults faults;
        faults.exdev_renames = across ? static_cast<int>(std::min<std::uint64_t>(files * 2, 1u << 30)) : 0;
        brenvo::fs::set_fs_faults_for_testing(across ? &faults : nullptr);
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        const brenvo::JunkCleanOutcome out =
            brenvo::clean_junk_items({{"临时文件", junk, 0, files}}, {}, data);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        cpu_times.push_back(1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC);
        brenvo::fs::set_fs_faults_for_testing(nullptr);
        if (!out.ok() || out.moved != files || out.failed != 0) {
            std::fprintf(stderr, "the clean moved %llu of %llu, %llu failed: %s\n",
                         static_cast<unsigned long long>(out.moved), static_cast<unsigned long long>(files),
                         static_cast<unsigned long long>(out.failed), out.error.c_str());
            return 1;
        }
        times.push_back(ms);
        std::filesystem::remove_all(round, ec);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu_times.begin(), cpu_times.end());
    std::printf("files=%llu per_folder=%llu%s best_ms=%.1f median_ms=%.1f cpu_ms=%.1f us_per_file=%.2f\n",
                static_cast<unsigned long long>(files), static_cast<unsigned long long>(per_folder),
                across ? " across" : "", times.front(), times[times.size() / 2], cpu_times.front(),
                times.front() * 1000.0 / static_cast<double>(std::max<std::uint64_t>(files, 1)));
    return 0;
}
