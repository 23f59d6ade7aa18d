// Runs the duplicate engine over the folders given on the command line, prints
// the groups in the program's order and the time of each phase.
//
//   bench_dupes [--quiet] [--repeat N] [--threads N] FOLDER...
//
// --threads sets the reading threads; without it the scan decides as the
// program does (one reader, all of them once the reads show it pays).
// Output on stdout, one line per file of every group, in the listing order of
// the results view:  <group number> TAB <size> TAB <keep|copy> TAB <path>
// Timings on stderr, so stdout can be compared with other tools; the last
// parts of each run's line say which thread counts the walk and the reads
// held, with the share of the phase's time each held.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/path_util.h"
#include "platform/memory.h"
#include "system/duplicate_scan.h"

namespace {

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The share of a phase's time each thread count held, the largest first:
// "16:82% 32:12% 1:6%".
std::string choice_shares(const std::vector<brenvo::ThreadChoice>& choices, double total_ms) {
    std::vector<std::pair<unsigned, double>> held;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const double end = i + 1 < choices.size() ? choices[i + 1].at_ms : total_ms;
        const double ms = std::max(0.0, end - choices[i].at_ms);
        auto it = std::find_if(held.begin(), held.end(),
                               [&](const auto& h) { return h.first == choices[i].count; });
        if (it == held.end())
            held.emplace_back(choices[i].count, ms);
        else
            it->second += ms;
    }
    std::stable_sort(held.begin(), held.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string out;
    for (const auto& [count, ms] : held) {
        if (!out.empty()) out += ' ';
        const double share = total_ms > 0 ? 100.0 * ms / total_ms : 100.0;
        out += std::to_string(count) + ":" + std::to_string(static_cast<int>(share + 0.5)) + "%";
    }
    return out.empty() ? "-" : out;
}

int usage() {
    std::fprintf(stderr, "usage: bench_dupes [--quiet] [--repeat N] [--threads N] FOLDER...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brenvo;
    using namespace brenvo::dupes;
    set_heap_return_thresholds();  // the allocator as the program sets it
    bool quiet = false;
    int repeat = 1;
    unsigned threads = 0;
    std::vector<std::filesystem::path> folders;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quiet") == 0) {
            quiet = true;
        } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage();
        } else {
            folders.emplace_back(argv[i]);
        }
    }
    if (folders.empty()) return usage();

    for (int run = 0; run < repeat; ++run) {
        const ScanHooks hooks;
        const auto t0 = Clock::now();
        const auto roots = scan_roots(folders);
        const double t_roots = ms_since(t0);
        if (roots.empty()) {
            std::fprintf(stderr, "%s\n", kNoRootText);
            return 1;
        }
        auto t = Clock::now();
        std::vector<ThreadChoice> walkers;
        auto files = collect_files(roots, hooks, threads, &walkers);
        const double t_walk = ms_since(t);
        const std::size_t file_count = files->size();

        t = Clock::now();
        const auto candidates = size_candidates(std::move(*files));
        const double t_buckets = ms_since(t);
        std::uint64_t cand_files = 0, cand_bytes = 0;
        for (const auto& b : candidates) {
            cand_files += b.paths.size();
            cand_bytes += b.size * b.paths.size();
        }

        t = Clock::now();
        ContentStats stats;
        const auto groups = hash_and_group(candidates, roots, hooks, threads, &stats);
        const double t_hash = ms_since(t);

        t = Clock::now();
        std::string out;
        std::size_t entries = 0;
        for (const auto& g : *groups) {
            const auto order = listing_order(g);
            for (std::size_t idx : order) {
                ++entries;
                if (quiet || run + 1 < repeat) continue;
                out += std::to_string(g.number);
                out += '\t';
                out += std::to_string(g.size);
                out += idx == 0 ? "\tkeep\t" : "\tcopy\t";
                out += path_text(g.paths[idx]);
                out += '\n';
            }
        }
        const double t_list = ms_since(t);
        const double total = ms_since(t0);
        if (!out.empty()) std::fwrite(out.data(), 1, out.size(), stdout);

        const double mib = static_cast<double>(cand_bytes) / (1024.0 * 1024.0);
        const auto mib_of = [](std::uint64_t b) { return static_cast<double>(b) / (1024.0 * 1024.0); };
        // The first blocks and the side-by-side reads overlap: "first read" is
        // the time until the last first block was read, "full read" the rest.
        std::fprintf(
            stderr,
            "run %d: roots %.2f ms | walk %.2f ms (%zu files) | groups %.2f ms (%llu candidates, %.1f "
            "MiB) | first read %.2f ms (%llu files, %.1f MiB) | full read %.2f ms (%llu files, %.1f MiB "
            "compared) | content %.2f ms (%u readers allowed at most) | listing %.2f ms (%zu groups, %zu "
            "entries) | total %.2f ms | walkers %s | readers %s\n",
            run + 1, t_roots, t_walk, file_count, t_buckets, static_cast<unsigned long long>(cand_files), mib,
            stats.first_ms, static_cast<unsigned long long>(stats.first_files), mib_of(stats.first_bytes),
            t_hash - stats.first_ms, static_cast<unsigned long long>(stats.compared_files),
            mib_of(stats.compared_bytes), t_hash, stats.most_readers, t_list, groups->size(), entries, total,
            choice_shares(walkers, t_walk).c_str(), choice_shares(stats.readers, t_hash).c_str());
    }
    return 0;
}
