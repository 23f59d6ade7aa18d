#include "system/read_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brenvo {
namespace {

constexpr std::uint64_t kMs = 1'000'000;
constexpr std::uint64_t kTick = kMs / 4;

// Storage as the threads reading it see it: how many reads of 64 KiB it
// serves per tick (0.25 ms) to a count of readers, from `at` ticks on; and
// what the system tells of their source: of every `of` reads the first
// `memory` from its cache and the rest from the device (`of` 0: it tells
// nothing).
struct Storage {
    std::function<std::uint32_t(unsigned readers, std::uint64_t at)> reads;
    std::uint32_t memory = 0, of = 1;
};

// Reads at a pace that scales with the readers up to `best` of them and
// falls off past it (a device that serves `best` reads in flight), `per` a
// tick each.
Storage serving(unsigned best, std::uint32_t per, std::uint32_t memory = 0, std::uint32_t of = 1) {
    return {[best, per](unsigned n, std::uint64_t) { return n <= best ? per * n : per * best * best / n; },
            memory, of};
}

// A run of reads on virtual time: every tick the storage serves the readers
// in effect and the pacer is told. Readers told to stop finish what they had
// begun first: they go on for `linger` ticks, counted in `reading`.
class Reads {
public:
    Reads(Storage storage, unsigned most, unsigned cached, std::uint32_t linger = 0,
          ReadPacer::Begin begin = ReadPacer::Begin::AtOne)
        : storage_(std::move(storage)), pacer_(most, cached, 0, begin), linger_(linger) {}

    // Runs until `until_ns`; returns the readers allowed then.
    unsigned until(std::uint64_t until_ns) {
        while (now_ + kTick <= until_ns) {
            now_ += kTick;
            const unsigned allowed = pacer_.allowed();
            if (allowed >= working_) {
                working_ = allowed;
                lingering_ = false;
            } else {
                if (!lingering_) {
                    lingering_ = true;
                    left_ = linger_;
                }
                if (left_ == 0) {
                    working_ = allowed;
                    lingering_ = false;
                } else {
                    --left_;
                }
            }
            const std::uint32_t n = storage_.reads(working_, now_ / kTick);
            ReadTally t;
            t.reads = n;
            t.work = std::uint64_t{n} * 65536;
            for (std::uint32_t i = 0; i < n && storage_.of > 0; ++i, ++count_)
                ((count_ % storage_.of) < storage_.memory ? t.from_memory : t.from_device) += 1;
            seen_.push_back(pacer_.observe(t, now_, working_));
            holding_.push_back(pacer_.holding());
        }
        return pacer_.allowed();
    }
    // Whether the pacer held after each tick.
    const std::vector<bool>& holding() const { return holding_; }
    void set(Storage s) { storage_ = std::move(s); }
    std::uint64_t now() const { return now_; }
    // The counts allowed, tick by tick.
    const std::vector<unsigned>& allowed() const { return seen_; }
    // Runs of one count: (count, ticks), in order.
    std::vector<std::pair<unsigned, std::size_t>> spans(std::size_t from = 0) const {
        std::vector<std::pair<unsigned, std::size_t>> out;
        for (std::size_t i = from; i < seen_.size(); ++i) {
            if (out.empty() || out.back().first != seen_[i]) out.emplace_back(seen_[i], 0);
            ++out.back().second;
        }
        return out;
    }
    std::string shown(std::size_t from = 0) const {
        std::string s;
        for (const auto& [n, ticks] : spans(from)) s += std::to_string(n) + "x" + std::to_string(ticks) + " ";
        return s;
    }
    // The most allowed at a tick from `from_ns` until `to_ns`.
    unsigned highest(std::uint64_t from_ns, std::uint64_t to_ns = UINT64_MAX) const {
        unsigned most = 0;
        for (std::size_t i = static_cast<std::size_t>(from_ns / kTick); i < seen_.size() && i * kTick < to_ns;
             ++i)
            most = std::max(most, seen_[i]);
        return most;
    }
    // The share of the ticks since `from_ns` at which `count` was allowed.
    double share(unsigned count, std::uint64_t from_ns = 0) const {
        std::size_t at = 0, all = 0;
        for (std::size_t i = static_cast<std::size_t>(from_ns / kTick); i < seen_.size(); ++i, ++all)
            at += seen_[i] == count ? 1 : 0;
        return all == 0 ? 0 : static_cast<double>(at) / static_cast<double>(all);
    }

private:
    Storage storage_;
    ReadPacer pacer_;
    std::uint32_t linger_;
    std::uint32_t left_ = 0;
    bool lingering_ = false;
    unsigned working_ = 1;
    std::uint64_t now_ = 0;
    std::uint64_t count_ = 0;
    std::vector<unsigned> seen_;
    std::vector<bool> holding_;
};

// ---- Where the reads come from

TEST(ReadPacer, ReadsFromTheCacheTakeTheCoresAtOnceAndNoMore) {
    // Seven reads in eight from the cache count as from it; thirteen in
    // sixteen, four in five, or three in four, do not (those are spelled out
    // and climb to the 32 the storage serves). Five reads a tick a reader:
    // every look at the source (64 reads or more) holds whole rounds of each
    // pattern, so its share is exact.
    struct Case {
        std::uint32_t memory, of;
        bool cached;
    } const cases[] = {{1, 1, true},  {7, 8, true},  {15, 16, true}, {13, 16, false},
                       {4, 5, false}, {3, 4, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.memory) + " in " + std::to_string(c.of));
        Reads run(serving(32, 5, c.memory, c.of), 64, 16);
        // One reader until eight reads were told (five a tick at one reader).
        EXPECT_EQ(run.until(kTick), 1u);
        run.until(400 * kMs);
        if (c.cached) {
            // Then the cores' count, at once and never more: a storage that
            // would serve more readers is not tried for the cache's reads
            // (only fewer are, and 8 read half as much here).
            EXPECT_EQ(run.allowed()[1], 16u) << run.shown();
            EXPECT_EQ(run.highest(kTick), 16u) << run.shown();
            EXPECT_EQ(run.allowed().back(), 16u) << run.shown();
            EXPECT_GT(run.share(16, kTick), 0.9) << run.shown();
        } else {
            EXPECT_EQ(run.allowed().back(), 32u) << run.shown();
        }
    }
}

TEST(ReadPacer, OneReaderUntilEightReadsWereToldOrUntold) {
    // Three reads a tick: eight told after three ticks.
    for (const std::uint32_t of : {1u, 0u}) {
        SCOPED_TRACE(of == 0 ? "untold" : "told");
        Reads run({[](unsigned, std::uint64_t) { return 3u; }, of == 0 ? 0u : 1u, of}, 64, 16);
        run.until(2 * kTick);
        EXPECT_EQ(run.allowed(), (std::vector<unsigned>{1, 1})) << "6 reads";
        run.until(3 * kTick);
        EXPECT_EQ(run.allowed().back(), 16u) << "9 reads: " << run.shown();
    }
}

TEST(ReadPacer, TheSourceTurnsAfterTwoLooksInARowSaySo) {
    // Sixty-four reads a tick below 32 readers and 128 from 32 on (a device
    // that serves 32 in flight best): below 32, every tick is one look at the
    // source (64 reads), so the looks fall on the ticks.
    const auto storage = [](std::uint32_t memory, std::uint32_t of = 1) {
        return Storage{[](unsigned n, std::uint64_t) { return n >= 32 ? 128u : 64u; }, memory, of};
    };
    // From the cache: the cores' count at once (64 reads told in the first
    // tick), and fewer as they read as much (down to one), never more.
    Reads run(storage(1), 64, 16);
    EXPECT_EQ(run.until(2 * kTick), 16u);
    run.until(1000 * kMs);
    EXPECT_EQ(run.highest(0), 16u) << run.shown();
    EXPECT_EQ(run.allowed().back(), 1u) << run.shown();
    // One tick from the device is one look: not yet turned, so reads of
    // untold source (no looks) and then the cache's again stay where the
    // cache's looks had them (one reader, and two in the looks), where a turn
    // would take the cores' count and try twice that.
    const std::uint64_t first = run.now();
    run.set(storage(0));
    run.until(first + kTick);
    run.set(storage(0, 0));
    run.until(first + 100 * kMs);
    run.set(storage(1));
    run.until(first + 200 * kMs);
    EXPECT_LE(run.highest(first, first + 200 * kMs), 2u) << run.shown(first / kTick);
    // Two looks from the device: the spells, from the cores' count up to 32.
    const std::uint64_t turned = run.now();
    run.set(storage(0));
    run.until(turned + kTick);
    EXPECT_LE(run.highest(turned), 16u) << run.shown(turned / kTick);
    EXPECT_EQ(run.until(turned + 2 * kTick), 16u) << run.shown(turned / kTick);
    EXPECT_EQ(run.until(turned + 200 * kMs), 32u) << run.shown(turned / kTick);
    // And to the cache after two looks (one tick at 32 readers): the cores'
    // count at once, and never more.
    const std::uint64_t back = run.now();
    run.set(storage(1));
    run.until(back + kTick);
    run.until(back + 300 * kMs);
    EXPECT_EQ(run.allowed().at(back / kTick + 1), 16u) << run.shown(back / kTick);
    EXPECT_EQ(run.highest(back + kTick), 16u) << run.shown(back / kTick);
}

// ---- The spells

TEST(ReadPacer, ClimbsWhereMoreReadsInFlightPayAndStopsWhereTheyDoNot) {
    struct Case {
        const char* what;
        unsigned best;  // readers the storage serves best
        unsigned most;
        unsigned chosen;
    } const cases[] = {
        {"a device that serves 64 in flight", 64, 64, 64},
        {"a device that serves 32 in flight", 32, 64, 32},
        {"at most 24 readers", 64, 24, 24},
        {"a device that serves 16 in flight", 16, 64, 16},
        {"a device that serves 4 in flight", 4, 64, 4},
        {"a disk that serves one read at a time", 1, 64, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reads run(serving(c.best, 64), c.most, 16);
        EXPECT_EQ(run.until(300 * kMs), c.chosen) << run.shown();
        // Having climbed (from the cores' 16), the first look ends at the
        // count it climbed to once twice that did not pay: fewer are not
        // tried then.
        const std::vector<unsigned>& seen = run.allowed();
        const std::vector<bool>& held = run.holding();
        bool above = false;
        for (std::size_t i = 0; c.chosen > 16 && i < seen.size() && !held[i]; ++i) {
            above = above || seen[i] > c.chosen;
            if (above) {
                ASSERT_GE(seen[i], c.chosen) << run.shown();
            }
        }
        // Found once, it holds between the looks: most of the time at it.
        EXPECT_GT(run.share(c.chosen, 150 * kMs), 0.7) << run.shown();
    }
}

// Each rule's threshold: twice the readers are taken when they read a tenth
// more (110.4 % here) and left at 109.6 %; half of them are taken when they
// still read 95.2 % and left at 94.8 %.
TEST(ReadPacer, TakesTwiceTheReadersForATenthMoreAndHalfForLessThanAFifthLess) {
    struct Case {
        std::uint32_t at16, at32, at8;  // reads a tick
        unsigned chosen;
    } const cases[] = {
        {1000, 1104, 0, 32},
        {1000, 1096, 500, 16},
        {1000, 1000, 952, 8},
        {1000, 1000, 948, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at32) + " at 32, " + std::to_string(c.at8) + " at 8");
        Reads run({[c](unsigned n, std::uint64_t) {
                       return n >= 32 ? c.at32 : n >= 16 ? c.at16 : n >= 8 ? c.at8 : 100u;
                   },
                   0, 1},
                  32, 16);
        run.until(60 * kMs);
        EXPECT_EQ(run.allowed().back(), c.chosen) << run.shown();
    }
}

// The threads told to stop finish what they had begun, and so long as more
// than the count tried still read, its spell has not begun: otherwise half
// the readers would look as fast as all of them, and a device that serves
// many would be read by few.
TEST(ReadPacer, ASpellBeginsOnceNoMoreThanItsReadersRead) {
    for (const std::uint32_t linger : {0u, 8u, 40u, 200u}) {
        SCOPED_TRACE(linger);
        Reads run(serving(16, 10), 64, 16, linger);
        run.until(2000 * kMs);
        EXPECT_EQ(run.allowed().back(), 16u) << run.shown();
        EXPECT_GT(run.share(16), 0.8) << run.shown();
    }
}

// Work that grows as the spells go on (a walk that finds more folders to
// hand out), or one spell that stands out, does not make more readers look
// better than they are: the count tried is weighed against the spells around
// it, and when they disagree, against the middle of three.
TEST(ReadPacer, GrowingWorkOrOneSlowSpellDoesNotMakeMoreReadersLookBetter) {
    struct Case {
        const char* what;
        std::function<std::uint32_t(unsigned, std::uint64_t)> reads;
    } const cases[] = {
        // The same for any count, growing by a fortieth every tick for 60 ms.
        {"growing",
         [](unsigned, std::uint64_t at) {
             return 400 + 10 * static_cast<std::uint32_t>(std::min<std::uint64_t>(at, 240));
         }},
        // The same for any count, but the first 4 ms (the first spell) at a quarter.
        {"a slow start", [](unsigned, std::uint64_t at) { return at <= 16 ? 100u : 400u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reads run({c.reads, 0, 1}, 64, 16);
        run.until(80 * kMs);
        // 32 readers are tried, never taken: fewer are, since any count does as much.
        for (unsigned n : run.allowed()) ASSERT_LE(n, 32u) << run.shown();
        EXPECT_LT(run.share(32), 0.25) << run.shown();
        EXPECT_LE(run.allowed().back(), 16u) << run.shown();
    }
}

// Between the looks the count holds kHoldFactor times as long as the look
// took, and at least kHoldMinNs. The spells grow with the time since the
// pacer began, so the first looks are short (the second rule holds) and the
// later ones long enough for the first.
TEST(ReadPacer, HoldsEightTimesAsLongAsTheLookTookAndAtLeast100ms) {
    // At most 16 readers, and 8 read half as much: each look is three spells
    // (16, 8, 16).
    Reads run({[](unsigned n, std::uint64_t) { return n >= 16 ? 400u : 200u; }, 0, 1}, 16, 16);
    run.until(6000 * kMs);
    const std::vector<bool>& held = run.holding();
    std::vector<std::size_t> turns;  // ticks where holding changes
    for (std::size_t i = 1; i < held.size(); ++i)
        if (held[i] != held[i - 1]) turns.push_back(i);
    constexpr std::uint64_t kFactor = 8, kLeast = 100 * kMs;
    ASSERT_GE(turns.size(), 6u) << run.shown();
    ASSERT_TRUE(held[turns[0]]);
    int by_least = 0, by_factor = 0;
    // A look from a tick where holding ends to the tick where it begins
    // again; the hold after it until the next look.
    for (std::size_t k = 1; k + 2 < turns.size(); k += 2) {
        const std::uint64_t look = (turns[k + 1] - turns[k]) * kTick;
        const std::uint64_t hold = (turns[k + 2] - turns[k + 1]) * kTick;
        const std::uint64_t factor = kFactor * look;
        // Only looks where the two rules differ by more than a tick tell them apart.
        if (factor + kTick < kLeast) ++by_least;
        if (factor > kLeast + kTick) ++by_factor;
        const std::uint64_t expected = std::max(kLeast, factor);
        // Until the first tick at or past its end.
        EXPECT_GE(hold, expected) << look << " ns look";
        EXPECT_LT(hold, expected + kTick) << look << " ns look";
    }
    EXPECT_GE(by_least, 1) << run.shown();
    EXPECT_GE(by_factor, 1) << run.shown();
}

// A spell counts from 1 ms after its count was set, and lasts at least
// 2 ms and 16 reads, and a 64th of the time since the pacer began up to
// 40 ms: the first spells of the looks of a long run take each rule's
// length. At most 16 readers (the cores' count), and 8 read half as much:
// each look is three spells (16, 8, 16), and its first ends where 8 begin.
TEST(ReadPacer, ASpellLasts2msAnd16ReadsAndAGrowingShareOfTheTimeUpTo40ms) {
    // When a spell beginning at `from` ends, at fast reads.
    const auto end_of = [](std::uint64_t from) {
        std::uint64_t at = from;
        while (at - from < std::max<std::uint64_t>(2 * kMs, std::min<std::uint64_t>(40 * kMs, at / 64)))
            at += kTick;
        return at;
    };
    Reads run({[](unsigned n, std::uint64_t) { return n >= 16 ? 400u : 200u; }, 0, 0}, 16, 16, 0,
              ReadPacer::Begin::AtCached);
    run.until(8000 * kMs);
    const std::vector<unsigned>& seen = run.allowed();
    const std::vector<bool>& held = run.holding();
    // The tick at index i ends at (i + 1) ticks. Looks begin where a hold
    // ends: the first once the cores' count has held for 100 ms.
    std::vector<std::uint64_t> looks;
    for (std::size_t i = 1; i < held.size(); ++i)
        if (held[i - 1] && !held[i]) looks.push_back((i + 1) * kTick);
    ASSERT_GE(looks.size(), 10u) << run.shown();
    EXPECT_TRUE(held[0]) << run.shown();
    EXPECT_EQ(looks[0], 100 * kMs) << run.shown();
    int floor = 0, share = 0, most = 0;
    for (const std::uint64_t look : looks) {
        const std::uint64_t from = look + kMs;
        const std::uint64_t end = end_of(from);
        if (end > run.now()) break;  // the run ended first
        const std::uint64_t length = end - from;
        floor += length == 2 * kMs ? 1 : 0;
        most += length == 40 * kMs ? 1 : 0;
        share += length > 2 * kMs && length < 40 * kMs ? 1 : 0;
        // The first tick after the look began at which 8 were allowed.
        std::size_t i = static_cast<std::size_t>(look / kTick);
        while (i < seen.size() && seen[i] != 8) ++i;
        ASSERT_LT(i, seen.size()) << run.shown();
        EXPECT_EQ((i + 1) * kTick, end) << "the look from " << look << " ns";
    }
    EXPECT_GE(floor, 1);
    EXPECT_GE(share, 1);
    EXPECT_GE(most, 1);

    // One read a tick: the first spell (from 1 ms into the first look, at
    // 100 ms) waits for its 16th read, 4 ms on.
    Reads slow({[](unsigned, std::uint64_t) { return 1u; }, 0, 0}, 16, 16, 0, ReadPacer::Begin::AtCached);
    slow.until(120 * kMs);
    EXPECT_EQ(slow.spans().at(0), (std::pair<unsigned, std::size_t>{16, 105 * kMs / kTick - 1}))
        << slow.shown();
}

// Reads from the cache begin at the cores' count and never take more, but
// fewer where they read as much (a machine that other work keeps busy, or
// reads that wait on memory): halved while half of them still read 95 %.
TEST(ReadPacer, ReadsFromTheCacheTakeFewerThanTheCoresWhereFewerReadAsMuch) {
    struct Case {
        const char* what;
        unsigned best;  // readers the cache serves best
        unsigned chosen;
    } const cases[] = {
        {"more than the cores would read more", 64, 16},
        {"the cores read the most", 16, 16},
        {"eight read the most", 8, 8},
        {"two read the most", 2, 2},
        {"one reads the most", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reads run(serving(c.best, 64, 1, 1), 64, 16);
        EXPECT_EQ(run.until(2000 * kMs), c.chosen) << run.shown();
        EXPECT_EQ(run.highest(0), 16u) << run.shown();
        EXPECT_GT(run.share(c.chosen, 300 * kMs), 0.85) << run.shown();
    }
}

// Two readers at most (a machine of two cores): the count halves to one on a
// disk that serves one read at a time, also when the reader told to stop
// takes 10 ms to finish its read (its spell counts once it has: until then
// two read, and one would look as fast as two); it stays at two where two
// read twice as much; and reads of which four in five come from the cache
// are the device's, spelled out, not the cache's.
TEST(ReadPacer, TwoReadersAtMost) {
    struct Case {
        const char* what;
        unsigned best;  // readers the storage serves best
        std::uint32_t memory, of, linger;
        unsigned chosen;
    } const cases[] = {
        {"a disk that serves one read at a time", 1, 0, 1, 0, 1},
        {"the same, the reader told to stop finishing late", 1, 0, 1, 40, 1},
        {"a device that serves two, the reader told to stop finishing late", 2, 0, 1, 40, 2},
        {"four reads in five from the cache, the rest from a disk that serves one", 1, 4, 5, 0, 1},
        {"four reads in five from the cache, the reader told to stop finishing late", 2, 4, 5, 40, 2},
        {"every read from the cache, two reading twice as much", 2, 1, 1, 40, 2},
        {"every read from the cache, one reading as much as two", 1, 1, 1, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Five reads a tick a reader: every look at the source holds whole
        // rounds of the pattern, so its share is exact.
        Reads run(serving(c.best, 5, c.memory, c.of), 2, 2, c.linger);
        EXPECT_EQ(run.until(2000 * kMs), c.chosen) << run.shown();
        // Found once, it holds between the looks: most of the time at it.
        EXPECT_GT(run.share(c.chosen, 150 * kMs), 0.85) << run.shown();
    }
}

TEST(ReadPacer, OneReaderAtMostStaysOne) {
    Reads run(serving(64, 4), 1, 16);
    EXPECT_EQ(run.until(100 * kMs), 1u);
    EXPECT_EQ(run.share(1), 1.0);
}

// A walk's work (of which nothing is told) begins at the cores' count at
// once, held for 100 ms before its first spells (a cached walk is over by
// then), and climbs from there.
TEST(ReadPacer, WorkOfWhichNothingIsToldBeginsAtTheCores) {
    Reads run({[](unsigned n, std::uint64_t) { return 4 * (n <= 32 ? n : 32); }, 0, 0}, 64, 16, 0,
              ReadPacer::Begin::AtCached);
    EXPECT_EQ(run.until(kTick), 16u);
    run.until(100 * kMs);
    EXPECT_EQ(run.share(16), 1.0) << run.shown();
    EXPECT_EQ(run.until(200 * kMs), 32u) << run.shown();
}

}  // namespace
}  // namespace brenvo
