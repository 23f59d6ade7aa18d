#pragma once
// How many threads read files at once when the caller leaves it open. A
// device's own description is a poor guide: a virtual disk says "rotational"
// whatever backs it, and no device flag tells whether the bytes are in the
// system's file cache already, where reading on every core is several times
// faster. So the reads themselves decide: one reader to begin with, all of
// them as soon as the reads come from the cache; otherwise a short spell with
// one reader and one with all of them, and the faster wins for a while before
// both are tried again (the data and the device may change as a scan goes on).
//
// The pacer only counts; the reader tells it what was read and when, so that
// its choices can be followed on a clock of the caller's making.
#include <cstdint>

namespace brenvo {

// What the readers did in some span of time.
struct ReadTally {
    std::uint64_t work = 0;  // bytes read, and kOpenWork for every file opened
    std::uint32_t reads = 0;
    std::uint32_t from_memory = 0;  // reads the system says its cache answered
    std::uint32_t from_device = 0;  // reads it says went to the device
    ReadTally& operator+=(const ReadTally& o) {
        work += o.work;
        reads += o.reads;
        from_memory += o.from_memory;
        from_device += o.from_device;
        return *this;
    }
};

// What opening a file costs, counted as bytes read: about what reading that
// much from the cache takes, so that a run of small files and a run of large
// ones weigh alike.
inline constexpr std::uint64_t kOpenWork = 16 * 1024;

class ReadPacer {
public:
    // Up to `most` readers; `now_ns` starts the first spell.
    ReadPacer(unsigned most, std::uint64_t now_ns);

    unsigned allowed() const { return allowed_; }
    // What was read since the last call, as of `now_ns` (a steady clock in
    // nanoseconds), and how many readers are reading now: fewer may be
    // allowed than are still reading, since a reader finishes what it has
    // begun. Returns how many readers may read from now on.
    unsigned observe(const ReadTally& since_last, std::uint64_t now_ns, unsigned reading);

    // A spell lasts at least this long and this many reads, so that one slow
    // read or a thread's start does not decide alone.
    static constexpr std::uint64_t kSpellNs = 2'000'000;
    static constexpr std::uint32_t kSpellReads = 16;
    // Reads whose source the system told, before they count as from the cache.
    static constexpr std::uint32_t kCacheReads = 8;
    // All readers win when they do at least this much more (in eighths).
    static constexpr std::uint64_t kWideGainEighths = 10;  // 1.25 times
    // A choice holds this many times as long as the two spells took, and at
    // least kHoldMinNs, before both are tried again.
    static constexpr std::uint64_t kHoldFactor = 16;
    static constexpr std::uint64_t kHoldMinNs = 50'000'000;

private:
    enum class Phase { Start, Cached, SpellOne, SpellAll, Hold };
    void begin(Phase phase, unsigned allowed, std::uint64_t now_ns);
    void start_spells(std::uint64_t now_ns);
    bool mostly_from_memory(std::uint32_t at_least) const;

    unsigned most_;
    unsigned allowed_ = 1;
    Phase phase_ = Phase::Start;
    std::uint64_t since_ns_;  // start of what `seen_` counts
    ReadTally seen_;
    std::uint64_t spells_from_ns_ = 0;  // start of the spell with one reader
    std::uint64_t one_work_ = 0, one_ns_ = 0;
    std::uint64_t hold_until_ns_ = 0;
};

}  // namespace brenvo
