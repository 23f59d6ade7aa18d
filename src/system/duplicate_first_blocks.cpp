// The first pass: the first block of every candidate, and the classes the
// files of one length that share it start.
#include <algorithm>
#include <utility>

#include "system/duplicate_scan_internal.h"

namespace brenvo::dupes::scan_internal {

void ContentEngine::run_head(HeadJob& job, Reader& r) {
    char* const block = r.piece.data();
    for (std::uint32_t i = job.first; i < job.end; ++i) {
        Slot& s = slots_[i];
        if (hooks_.cancelled()) {
            job.cancelled = true;
            return;
        }
        fs::SequentialFile f;
        if (injected_fault(*s.path, HashStep::Open, 0) || !open_walked(*s.path, roots_, f)) continue;
        r.tally.work += kOpenWork;
        if (f.size() != s.size) continue;  // changed since the walk
        const std::uint64_t want = std::min(s.size, kHeadSize);
        ReadEnd end = want > 0 ? read_exactly(s, f, block, want, 0, r, hooks_) : ReadEnd::Done;
        // A file no longer than its first block was read whole: it must end there.
        if (end == ReadEnd::Done && s.size <= kHeadSize) end = read_end(s, f, r, hooks_);
        if (end == ReadEnd::Cancelled) {
            job.cancelled = true;
            return;
        }
        if (end != ReadEnd::Done) continue;
        s.head = bytes_digest(block, static_cast<std::size_t>(want));
        s.head_read = true;
        s.file = std::move(f);
        if (s.size == 0 || !budget_.take()) s.file.close();
    }
}

void ContentEngine::classify(std::uint32_t group) {
    const Group& g = groups_[group];
    const std::uint32_t end =
        group + 1 < groups_.size() ? groups_[group + 1].first : static_cast<std::uint32_t>(slots_.size());
    if (g.size == 0) {
        // Read whole and found empty: equal already.
        std::vector<std::uint32_t> all;
        for (std::uint32_t i = g.first; i < end; ++i)
            if (slots_[i].head_read) all.push_back(i);
        if (all.size() >= 2) grouped(all, 0);
        for (std::uint32_t i = g.first; i < end; ++i) decide(i);
        return;
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> read;  // (first block's digest, slot)
    for (std::uint32_t i = g.first; i < end; ++i)
        if (slots_[i].head_read) read.emplace_back(slots_[i].head, i);
    std::sort(read.begin(), read.end());
    constexpr std::uint32_t kAlone = ~std::uint32_t{0};
    std::vector<std::uint32_t> run_of(end - g.first, kAlone);
    std::vector<std::vector<std::uint32_t>> runs;  // each in path order
    for (std::size_t i = 0; i < read.size();) {
        std::size_t j = i + 1;
        while (j < read.size() && read[j].first == read[i].first) ++j;
        if (j - i >= 2) {
            auto& run = runs.emplace_back();
            for (std::size_t k = i; k < j; ++k) {
                run.push_back(read[k].second);
                run_of[read[k].second - g.first] = static_cast<std::uint32_t>(runs.size() - 1);
            }
        }
        i = j;
    }
    // In path order: a file alone with its first block is decided, a run of
    // them becomes a class where its first file stands.
    for (std::uint32_t i = g.first; i < end; ++i) {
        const std::uint32_t run = run_of[i - g.first];
        if (run == kAlone)
            decide(i);
        else if (!runs[run].empty() && runs[run].front() == i)
            new_class(std::move(runs[run]), g.size, 0);  // leaves the run empty
    }
}

}  // namespace brenvo::dupes::scan_internal
