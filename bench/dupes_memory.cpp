// Peak memory of a duplicate scan per walked file. Builds a tree of small
// files (1,000,000 by default), almost all of lengths no other file has, every
// hundredth one with a copy beside it, scans it as the program does and prints
// how far the resident memory rose above where it stood before the scan.
// The lone files are sparse: the tree costs inodes, not disk space.
//
//   bench_dupes_memory [--files N] [--dir PATH] [--keep] [--phases]
//
// --phases first runs the scan's phases one by one and prints the resident
// memory and the peak after each (on stderr).
// --dir builds the tree there (default: a new folder under TMPDIR or /tmp);
// --keep leaves it, and an existing tree of the same N is reused.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/duplicates.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A "Vm...:" line of /proc/self/status, in bytes.
long long status_bytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

bool write_all(const fs::path& p, const std::string& data, long long sparse_size) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = sparse_size >= 0 ? ::ftruncate(fd, sparse_size) == 0
                               : ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    return ::close(fd) == 0 && ok;
}

bool build_tree(const fs::path& root, long files) {
    const fs::path done = root / ".complete";
    if (fs::exists(done)) return true;
    for (long i = 0; i < files; ++i) {
        char dir[32], name[32];
        std::snprintf(dir, sizeof dir, "d%04ld", i / 1000);
        std::snprintf(name, sizeof name, "f%07ld", i);
        if (i % 1000 == 0) fs::create_directories(root / dir);
        bool ok;
        if (i % 100 <= 1)  // a pair: the same few bytes twice
            ok = write_all(root / dir / name, "pair " + std::to_string(i - i % 100), -1);
        else
            ok = write_all(root / dir / name, {}, 100000 + i);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", (root / dir / name).c_str());
            return false;
        }
    }
    std::ofstream(done) << files << "\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long files = 1000000;
    fs::path root;
    bool keep = false, phases = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            files = std::max(1L, std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--phases") == 0) {
            phases = true;
        } else {
            std::fprintf(stderr, "usage: bench_dupes_memory [--files N] [--dir PATH] [--keep] [--phases]\n");
            return 2;
        }
    }
    if (root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/brenvo-dupes-memory-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return 1;
        root = pattern;
    }
    const auto t0 = Clock::now();
    if (!build_tree(root, files)) return 1;
    std::fprintf(stderr, "tree of %ld files at %s in %.1f s\n", files, root.c_str(),
                 std::chrono::duration<double>(Clock::now() - t0).count());

    // Resets the peak so that it measures the scan alone.
    std::ofstream("/proc/self/clear_refs") << "5\n";
    const long long before = status_bytes("VmRSS:");
    const auto t1 = Clock::now();
    if (phases) {
        // The same phases one by one, with the peak after each.
        using namespace brenvo::dupes;
        const brenvo::ScanHooks hooks;
        const auto show = [&](const char* phase) {
            std::fprintf(stderr, "after %-8s resident %7.1f MiB, peak %7.1f MiB\n", phase,
                         status_bytes("VmRSS:") / 1048576.0, status_bytes("VmHWM:") / 1048576.0);
        };
        const auto roots = scan_roots({root});
        auto files = collect_files(roots, hooks);
        show("walk");
        const auto candidates = size_candidates(std::move(*files));
        files.reset();
        show("buckets");
        const auto groups = hash_and_group(candidates, hooks);
        show("hash");
    }
    const auto out = brenvo::dupes::find_duplicates({root}, brenvo::ScanHooks{});
    const double secs = std::chrono::duration<double>(Clock::now() - t1).count();
    const long long peak = status_bytes("VmHWM:");
    if (out.error) {
        std::fprintf(stderr, "%s\n", out.error->c_str());
        return 1;
    }
    const double per_file = static_cast<double>(peak - before) / static_cast<double>(files);
    std::printf(
        "walked files %ld | groups %zu | scan %.2f s | resident before %.1f MiB, peak %.1f MiB | "
        "%.0f bytes per walked file (path like %s)\n",
        files, out.groups.size(), secs, before / 1048576.0, peak / 1048576.0, per_file,
        (root / "d0000/f0000002").c_str());
    if (!keep) fs::remove_all(root);
    return 0;
}
