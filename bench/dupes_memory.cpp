// Memory of a duplicate scan, in two ways.
//
//   bench_dupes_memory [--files N] [--dir PATH] [--keep] [--phases]
//
// Peak memory per walked file: builds a tree of small files (1,000,000 by
// default), almost all of lengths no other file has, every hundredth one with
// a copy beside it, scans it as the program does and prints how far the
// resident memory rose above where it stood before the scan. The lone files
// are sparse: the tree costs inodes, not disk space.
// --phases first runs the scan's phases one by one and prints the resident
// memory and the peak after each (on stderr).
// --dir builds the tree there (default: a new folder under TMPDIR or /tmp);
// --keep leaves it, and an existing tree of the same N is reused.
//
//   bench_dupes_memory --scan FOLDER [--wait SECONDS]
//
// What a scan leaves behind: the scan of FOLDER runs on a worker thread as
// the window's does, its results are handed to the main thread, which holds
// them as the window's state does, and the worker ends. Prints the resident
// memory before (idle), the peak, right after and SECONDS (default 10) after
// the scan, and the results' own size (the heap they hold, measured by
// freeing them at the end).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/files/duplicates.h"
#include "platform/memory.h"
#include "proc_status.h"
#include "system/duplicate_scan.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A "Vm...:" line of /proc/self/status, in bytes.
long long status_bytes(const char* key) {
    const long long kib = brenvo::bench::proc_status_kib(key);
    return kib < 0 ? -1 : kib * 1024;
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

// Bytes the heap has handed out and not had back, over every arena.
std::size_t heap_in_use() {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

double mib(long long bytes) {
    return static_cast<double>(bytes) / 1048576.0;
}

int scan_and_hold(const fs::path& folder, int wait_seconds) {
    std::ofstream("/proc/self/clear_refs") << "5\n";  // the peak from here on
    const long long idle = status_bytes("VmRSS:");
    std::vector<brenvo::DuplicateEntry> held;  // as AppState holds them
    std::optional<std::string> error;
    const auto t0 = Clock::now();
    std::thread worker([&] {
        brenvo::DuplicateScanOutcome out = brenvo::run_duplicate_scan({folder}, brenvo::ScanHooks{});
        error = out.error;
        held = std::move(out.entries);
    });
    worker.join();
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    if (error) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    const long long peak = status_bytes("VmHWM:");
    const long long right_after = status_bytes("VmRSS:");
    std::this_thread::sleep_for(std::chrono::seconds(wait_seconds));
    const long long after = status_bytes("VmRSS:");
    const std::size_t with_results = heap_in_use();
    const std::size_t entries = held.size();
    std::vector<brenvo::DuplicateEntry>().swap(held);
    const long long results = static_cast<long long>(with_results - heap_in_use());
    const long long allowed = idle + results + (60ll << 20);
    std::printf(
        "scan %.2f s, %zu entries | resident idle %.1f MiB, peak %.1f MiB, right after %.1f MiB, %d s after "
        "%.1f MiB | results %.1f MiB (%.0f bytes an entry) | %d s after - idle - results = %.1f MiB (target "
        "at most 60): %s\n",
        secs, entries, mib(idle), mib(peak), mib(right_after), wait_seconds, mib(after), mib(results),
        entries ? static_cast<double>(results) / static_cast<double>(entries) : 0.0, wait_seconds,
        mib(after - idle - results), after <= allowed ? "met" : "NOT met");
    return after <= allowed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    brenvo::set_heap_return_thresholds();  // the allocator as the program sets it
    long files = 1000000;
    fs::path root;
    bool keep = false, phases = false;
    fs::path scan_folder;
    int wait_seconds = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scan") == 0 && i + 1 < argc) {
            scan_folder = argv[++i];
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            wait_seconds = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
            files = std::max(1L, std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--phases") == 0) {
            phases = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_dupes_memory [--files N] [--dir PATH] [--keep] [--phases]\n"
                         "       bench_dupes_memory --scan FOLDER [--wait SECONDS]\n");
            return 2;
        }
    }
    if (!scan_folder.empty()) return scan_and_hold(scan_folder, wait_seconds);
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
        const auto groups = hash_and_group(candidates, roots, hooks);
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
