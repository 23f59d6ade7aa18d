#include "system/read_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace brenvo {
namespace {

constexpr std::uint64_t kMs = 1'000'000;

// Reads of 64 KiB told to the pacer every 0.25 ms, from memory, from the
// device or from nobody knows where, at a pace that depends on how many
// readers the pacer allows: what a reader of that kind of storage sees.
struct Storage {
    // Memory and Device: what the system tells of every read; MostlyUntold:
    // of every other read only (it says nothing of the others).
    enum Source { Memory, Device, Untold, MemoryMostlyUntold } source;
    std::uint32_t reads_per_tick_one;  // with one reader
    std::uint32_t reads_per_tick_all;  // with all of them
};

class PacedReads {
public:
    // `linger_ticks`: how long readers that are no longer allowed go on
    // reading (the rest of a job they had begun).
    PacedReads(Storage storage, unsigned most, std::uint32_t linger_ticks = 0)
        : storage_(storage), pacer_(most, 0), most_(most), linger_ticks_(linger_ticks) {}
    // Runs until `until_ns`; returns the readers allowed at the end.
    unsigned until(std::uint64_t until_ns) {
        while (now_ + kTick <= until_ns) {
            now_ += kTick;
            if (pacer_.allowed() > 1) {
                lingering_ = linger_ticks_;
            } else if (lingering_ > 0) {
                --lingering_;
            }
            const bool all = pacer_.allowed() > 1 || lingering_ > 0;
            const std::uint32_t n = all ? storage_.reads_per_tick_all : storage_.reads_per_tick_one;
            ReadTally t;
            t.reads = n;
            t.work = std::uint64_t{n} * 65536;
            if (storage_.source == Storage::Memory) t.from_memory = n;
            if (storage_.source == Storage::MemoryMostlyUntold) t.from_memory = n / 4;
            if (storage_.source == Storage::Device) t.from_device = n;
            seen_.push_back(pacer_.observe(t, now_, all ? most_ : 1));
        }
        return pacer_.allowed();
    }
    const std::vector<unsigned>& seen() const { return seen_; }
    void set(Storage s) { storage_ = s; }

private:
    static constexpr std::uint64_t kTick = kMs / 4;
    Storage storage_;
    ReadPacer pacer_;
    unsigned most_;
    std::uint32_t linger_ticks_, lingering_ = 0;
    std::uint64_t now_ = 0;
    std::vector<unsigned> seen_;
};

TEST(ReadPacer, AllReadersFromTheCacheOnAtOnce) {
    PacedReads run({Storage::Memory, 4, 24}, 8);
    EXPECT_EQ(run.until(kMs / 4), 1u);  // 4 reads told: too few to say
    EXPECT_EQ(run.until(kMs / 2), 8u);
    EXPECT_EQ(run.until(500 * kMs), 8u);
    for (std::size_t i = 1; i < run.seen().size(); ++i) EXPECT_EQ(run.seen()[i], 8u) << i;

    // Reads the system says nothing of do not count against the cache.
    PacedReads mixed({Storage::MemoryMostlyUntold, 8, 48}, 8);
    EXPECT_EQ(mixed.until(4 * kMs / 4), 8u);  // 8 of 32 reads told, all from the cache
    EXPECT_EQ(mixed.until(500 * kMs), 8u);
}

TEST(ReadPacer, OtherwiseTheFasterOfOneAndAllAfterASpellOfEach) {
    struct Case {
        const char* what;
        Storage storage;
        unsigned chosen;
    };
    const Case cases[] = {
        {"a device that keeps up with many readers", {Storage::Device, 2, 10}, 8},
        {"a disk whose head jumps between readers", {Storage::Device, 4, 3}, 1},
        {"no better by enough to pay", {Storage::Device, 8, 9}, 1},
        {"a system that does not tell, caching", {Storage::Untold, 4, 24}, 8},
        {"a system that does not tell, slow", {Storage::Untold, 4, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PacedReads run(c.storage, 8);
        run.until(300 * kMs);
        // The readers allowed, as runs of ticks (0.25 ms each) at one count.
        std::vector<std::pair<unsigned, std::size_t>> spans;
        for (unsigned n : run.seen()) {
            if (spans.empty() || spans.back().first != n) spans.emplace_back(n, 0);
            ++spans.back().second;
        }
        ASSERT_GE(spans.size(), 4u);
        const auto ms = [](std::size_t ticks) { return ticks / 4.0; };
        // A spell of one reader, then of all of them, each a few ms...
        EXPECT_EQ(spans[0].first, 1u);
        EXPECT_LT(ms(spans[0].second), 5.0);
        EXPECT_EQ(spans[1].first, 8u);
        // ...then the choice held at least kHoldMinNs, then both tried again.
        const double held_ms = c.chosen == 8 ? ms(spans[1].second) : ms(spans[2].second);
        if (c.chosen == 1) {
            EXPECT_LT(ms(spans[1].second), 5.0);
        }
        EXPECT_GE(held_ms, ReadPacer::kHoldMinNs / 1e6);
        EXPECT_LT(held_ms, 150.0);
    }
}

// Readers told to stop finish their files first (a job of cold files takes
// longer than a spell): while they do, the one reader's spell has not begun,
// or all of them would seem no faster than one and the device that keeps up
// with many would be read by one for every other hold.
TEST(ReadPacer, OneReadersSpellWaitsForTheOthersToFinish) {
    for (const std::uint32_t linger : {0u, 8u, 40u}) {
        SCOPED_TRACE(linger);
        PacedReads run({Storage::Device, 2, 10}, 8, linger);
        run.until(1000 * kMs);
        std::size_t all = 0;
        for (unsigned n : run.seen()) all += n == 8 ? 1 : 0;
        // The spells with one reader and the others' finishing take a few ms a hold.
        EXPECT_GT(static_cast<double>(all) / static_cast<double>(run.seen().size()), 0.8);
        EXPECT_EQ(run.seen().back(), 8u);
    }
}

TEST(ReadPacer, FromTheCacheToTheDeviceAndBack) {
    PacedReads run({Storage::Memory, 4, 24}, 8);
    EXPECT_EQ(run.until(kMs), 8u);
    // Past what is cached, a slow disk: one reader after the spells.
    run.set({Storage::Device, 4, 2});
    EXPECT_EQ(run.until(20 * kMs), 1u);
    // Cached again: all readers without waiting out the hold.
    run.set({Storage::Memory, 4, 24});
    EXPECT_EQ(run.until(30 * kMs), 8u);
}

TEST(ReadPacer, OneReaderAtMostStaysOne) {
    PacedReads run({Storage::Memory, 4, 24}, 1);
    EXPECT_EQ(run.until(100 * kMs), 1u);
}

}  // namespace
}  // namespace brenvo
