// Walks a folder tree with the program's walker and prints what it found and
// how long it took. Usage: bench_walk <root> [--no-stat] [--no-path] [--repeat N]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/dir_walker.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <root> [--no-stat] [--no-path] [--repeat N]\n", argv[0]);
        return 2;
    }
    brenvo::WalkOptions opt;
    opt.skip_program_data = false;
    int repeat = 1;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-stat") == 0) opt.stat_files = false;
        if (std::strcmp(argv[i], "--no-path") == 0) opt.fill_path = false;
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
    }
    double best_ms = 1e300;
    std::uint64_t entries = 0, files = 0, dirs = 0, bytes = 0;
    for (int r = 0; r < repeat; ++r) {
        entries = files = dirs = bytes = 0;
        auto t0 = std::chrono::steady_clock::now();
        brenvo::WalkStatus st = brenvo::walk_directory(argv[1], opt, [&](const brenvo::WalkEntry& e) {
            ++entries;
            if (e.kind == brenvo::WalkKind::Regular) {
                ++files;
                bytes += e.size;
            } else if (e.kind == brenvo::WalkKind::Directory) {
                ++dirs;
            }
            return brenvo::WalkAction::Continue;
        });
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (st != brenvo::WalkStatus::Completed) {
            std::fprintf(stderr, "walk did not complete (%d)\n", static_cast<int>(st));
            return 1;
        }
        if (ms < best_ms) best_ms = ms;
    }
    std::printf("entries=%llu files=%llu dirs=%llu bytes=%llu best_ms=%.1f\n",
                static_cast<unsigned long long>(entries), static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(dirs), static_cast<unsigned long long>(bytes), best_ms);
    return 0;
}
