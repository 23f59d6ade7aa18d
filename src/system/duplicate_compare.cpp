// The second pass: the files of a class read side by side against its
// first one, round by round, and what each round's differences make of it.
#include <algorithm>
#include <cstring>
#include <utility>

#include "system/duplicate_scan_internal.h"

namespace brenvo::dupes::scan_internal {

void ContentEngine::run_compare(CompareJob& job, Reader& r) {
    const Class& c = *job.of;
    const Slot& lead = slots_[c.members[0]];
    const std::uint64_t span = job.hi - job.lo;
    const bool to_end = job.hi == c.size;
    job.diffs.assign(job.m1 - job.m0, Diff{});
    if (r.lead.size() < span) r.lead.resize(static_cast<std::size_t>(span));

    // The first file's bytes are read as far as the others get.
    fs::SequentialFile lead_own;
    const fs::SequentialFile* lead_file = nullptr;
    std::uint64_t lead_have = 0;
    const auto lead_upto = [&](std::uint64_t end) -> ReadEnd {
        if (lead_have >= end) return ReadEnd::Done;
        if (lead_file == nullptr) {
            if (lead.file.is_open()) {
                lead_file = &lead.file;  // its reads keep no position, so jobs share it
            } else {
                if (!reopen(lead, roots_, lead_own, r)) return ReadEnd::Failed;
                lead_file = &lead_own;
            }
            if (span > kPiece) lead_file->expect_sequential(job.lo);
        }
        const ReadEnd e = read_exactly(lead, *lead_file, r.lead.data() + lead_have, end - lead_have,
                                       job.lo + lead_have, r, hooks_);
        if (e == ReadEnd::Done) lead_have = end;
        return e;
    };
    const auto stop = [&](ReadEnd e) {
        if (e == ReadEnd::Cancelled) job.cancelled = true;
        if (e == ReadEnd::Failed) job.lead_failed = true;
    };

    bool any_same = false;
    for (std::uint32_t m = job.m0; m < job.m1; ++m) {
        const Slot& s = slots_[c.members[m]];
        Diff& d = job.diffs[m - job.m0];
        fs::SequentialFile own;
        const fs::SequentialFile* f = nullptr;
        if (s.file.is_open()) {
            f = &s.file;
        } else {
            if (hooks_.cancelled()) return stop(ReadEnd::Cancelled);
            if (!reopen(s, roots_, own, r)) {
                d.failed = true;
                continue;
            }
            f = &own;
        }
        if (span > kPiece) f->expect_sequential(job.lo);
        for (std::uint64_t at = job.lo; at < job.hi && d.at == Diff::kSame && !d.failed; at += kPiece) {
            const std::uint64_t len = std::min(kPiece, job.hi - at);
            if (const ReadEnd e = lead_upto(at - job.lo + len); e != ReadEnd::Done) return stop(e);
            const ReadEnd e = read_exactly(s, *f, r.piece.data(), len, at, r, hooks_);
            if (e == ReadEnd::Cancelled) return stop(e);
            if (e == ReadEnd::Failed) {
                d.failed = true;
            } else if (std::memcmp(r.piece.data(), r.lead.data() + (at - job.lo), len) != 0) {
                d.at = at;
                d.digest = bytes_digest(r.piece.data(), static_cast<std::size_t>(len));
            }
        }
        if (to_end && d.at == Diff::kSame && !d.failed) {
            const ReadEnd e = read_end(s, *f, r, hooks_);
            if (e == ReadEnd::Cancelled) return stop(e);
            d.failed = e == ReadEnd::Failed;
        }
        any_same = any_same || (d.at == Diff::kSame && !d.failed);
    }
    if (to_end && any_same) {
        if (const ReadEnd e = lead_upto(span); e != ReadEnd::Done) return stop(e);
        stop(read_end(lead, *lead_file, r, hooks_));
    }
}

std::uint32_t ContentEngine::new_class(std::vector<std::uint32_t> members, std::uint64_t size,
                                       std::uint64_t offset) {
    const auto cls = static_cast<std::uint32_t>(classes_.size());
    Class& c = classes_.emplace_back();
    c.members = std::move(members);
    c.size = size;
    c.offset = offset;
    for (std::uint32_t m : c.members) {
        stats_.compared_files += slots_[m].compared ? 0 : 1;
        slots_[m].compared = true;
    }
    schedule_round(cls);
    return cls;
}

void ContentEngine::schedule_round(std::uint32_t cls) {
    Class& c = classes_[cls];
    c.round_end = std::min(c.size, c.offset + kRoundSize);
    const auto others = static_cast<std::uint32_t>(c.members.size() - 1);
    c.diffs.assign(c.members.size(), Diff{});
    c.lead_failed = false;
    c.jobs_left = 0;
    for (std::uint64_t lo = c.offset; lo < c.round_end; lo += kRangeSize) {
        const std::uint64_t hi = std::min(c.round_end, lo + kRangeSize);
        for (std::uint32_t m0 = 1; m0 <= others; m0 += kMembersPerJob) {
            const std::uint32_t m1 = std::min<std::uint32_t>(others + 1, m0 + kMembersPerJob);
            CompareJob& job = compares_.emplace_back();
            job.cls = cls;
            job.of = &c;
            job.lo = lo;
            job.hi = hi;
            job.m0 = m0;
            job.m1 = m1;
            ++c.jobs_left;
            push(JobRef{nullptr, &job});
            work_ += (hi - lo) * (m1 - m0 + 1);
        }
    }
    stats_.compared_bytes += (c.round_end - c.offset) * c.members.size();
    start_threads();
}

void ContentEngine::finish_round(std::uint32_t cls) {
    Class& c = classes_[cls];
    const auto retire = [&] {
        c.members = {};
        c.diffs = {};
    };
    const std::uint32_t lead = c.members[0];
    if (c.lead_failed) {
        // The others agreed with it up to the round's start, so they go on
        // among themselves from there.
        decide(lead);
        std::vector<std::uint32_t> rest;
        for (std::size_t m = 1; m < c.members.size(); ++m) {
            if (c.diffs[m].failed)
                decide(c.members[m]);
            else
                rest.push_back(c.members[m]);
        }
        const std::uint64_t size = c.size, offset = c.offset;
        retire();
        if (rest.size() >= 2)
            new_class(std::move(rest), size, offset);
        else if (!rest.empty())
            decide(rest[0]);
        return;
    }
    std::vector<std::uint32_t> same{lead};
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t>>
        differ;  // ((at, digest), m)
    for (std::size_t m = 1; m < c.members.size(); ++m) {
        const Diff& d = c.diffs[m];
        if (d.failed)
            decide(c.members[m]);
        else if (d.at == Diff::kSame)
            same.push_back(c.members[m]);
        else
            differ.push_back({{d.at, d.digest}, static_cast<std::uint32_t>(m)});
    }
    // Those that differed at one read with one digest may still be equal:
    // they go on from that read. Members stay in path order within each.
    std::sort(differ.begin(), differ.end());
    std::vector<std::pair<std::uint64_t, std::vector<std::uint32_t>>> residues;
    for (std::size_t i = 0; i < differ.size();) {
        std::size_t j = i + 1;
        while (j < differ.size() && differ[j].first == differ[i].first) ++j;
        if (j - i == 1) {
            decide(c.members[differ[i].second]);
        } else {
            auto& r = residues.emplace_back(differ[i].first.first, std::vector<std::uint32_t>{});
            for (std::size_t k = i; k < j; ++k) r.second.push_back(c.members[differ[k].second]);
        }
        i = j;
    }
    const std::uint64_t size = c.size;
    if (same.size() == 1) {
        decide(lead);
        retire();
    } else if (c.round_end == c.size) {
        grouped(same, size);
        retire();
    } else {
        c.members = std::move(same);
        c.offset = c.round_end;
        schedule_round(cls);
    }
    for (auto& [at, members] : residues) new_class(std::move(members), size, at);
}

}  // namespace brenvo::dupes::scan_internal
