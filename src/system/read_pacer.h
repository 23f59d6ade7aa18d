#pragma once
// How many threads work at once when the caller leaves it open: the reading
// threads of the duplicate scan, and the threads that walk its folders. A
// device's own description is a poor guide: a virtual disk says "rotational"
// whatever backs it and serves many reads in flight or few, and no device
// flag tells whether the bytes are in the system's file cache already. So the
// work itself decides:
//
// - Reads the system answers from its cache are the processor's work: the
//   count of the cores, at once (more threads than cores only contend, on a
//   busy machine too), and never more; fewer are tried as below, since on a
//   machine that other work keeps busy, or where the reads wait on memory
//   (a few large files), fewer threads read as fast. One thread reads until
//   the system has told where enough reads came from, and the source is
//   looked at again as they go on.
// - Otherwise (from the device, or the system does not tell) the counts are
//   tried, from the cores' count: a spell of work at the count found, one at
//   twice that, and one at the count found again. Twice as many are taken
//   when they did a tenth more than both spells around them, left when not a
//   tenth more than either; otherwise a spell at each once more decides,
//   their mean against the middle of the three at the count found (work that
//   grows or shrinks meanwhile, or one spell that stands out, then does not
//   decide alone). If the count never went up, half as many are tried the
//   same way, and taken when they still do nearly as much (fewer threads are
//   kept when more do not pay). The count found holds a while, then it is
//   tried again, as the data, the device and the machine's load change as a
//   scan goes on.
//
// The pacer only counts; the caller tells it what was done and when, so that
// its choices can be followed on a clock of the caller's making.
#include <cstdint>

namespace brenvo {

// What the threads did in some span of time.
struct ReadTally {
    std::uint64_t work = 0;  // bytes read, and kOpenWork for every file opened (a walk: entries)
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

// How many threads a pacer's caller allowed to work, as it chose them: `count`
// from `at_ms` after the work began, until the next choice or the end.
struct ThreadChoice {
    double at_ms = 0;
    unsigned count = 0;
};

class ReadPacer {
public:
    // Where the counts begin: at one thread until the system tells where the
    // reads come from, or at `cached`, held for kHoldMinNs before the first
    // spells (work of which nothing is told, such as a walk through folders).
    enum class Begin { AtOne, AtCached };
    // Counts from 1 up to `most`; `cached` is the count for reads from the
    // cache (clamped to 1..most). `now_ns` starts the first spell.
    ReadPacer(unsigned most, unsigned cached, std::uint64_t now_ns, Begin begin = Begin::AtOne);

    unsigned allowed() const { return allowed_; }
    // Between the looks: the count found holds.
    bool holding() const { return phase_ == Phase::Hold; }
    // What was done since the last call, as of `now_ns` (a steady clock in
    // nanoseconds), and how many threads work now: more may still work than
    // are allowed, since a thread finishes what it has begun. Returns how
    // many may work from now on.
    unsigned observe(const ReadTally& since_last, std::uint64_t now_ns, unsigned reading);

    // A spell counts from kWarmNs after its count was set and no more threads
    // work than it allows (so that neither the threads that were told to stop
    // nor those just started weigh in), for at least kSpellNs and a
    // kSpellShare-th of the time since the pacer began (at most kSpellMaxNs
    // for that share: longer spells under a busy machine's noise, as a long
    // scan affords them), and at least kSpellReads reads.
    static constexpr std::uint64_t kWarmNs = 1'000'000;
    static constexpr std::uint64_t kSpellNs = 2'000'000;
    static constexpr std::uint64_t kSpellShare = 64;
    static constexpr std::uint64_t kSpellMaxNs = 40'000'000;
    static constexpr std::uint32_t kSpellReads = 16;
    // Reads whose source the system told, before they count as from the cache
    // (all but one in eight of them); after that the source is looked at
    // again every kSourceReads reads told, and taken to have changed when
    // kSourceTurns looks in a row say so.
    static constexpr std::uint32_t kCacheReads = 8;
    static constexpr std::uint32_t kSourceReads = 64;
    static constexpr unsigned kSourceTurns = 2;
    // Twice the threads are taken when they do at least kUpGainPercent of
    // what the count found does, half of them when they still do at least
    // kDownKeepPercent of it.
    static constexpr std::uint64_t kUpGainPercent = 110;
    static constexpr std::uint64_t kDownKeepPercent = 95;
    // A count found holds this many times as long as the spells that found
    // it took, and at least kHoldMinNs, before it is tried again.
    static constexpr std::uint64_t kHoldFactor = 8;
    static constexpr std::uint64_t kHoldMinNs = 100'000'000;

private:
    enum class Phase { Start, Warm, Spell, Hold };
    enum class Verdict { Taken, Left, Undecided };
    void spell_at(unsigned count, std::uint64_t now_ns);
    unsigned top() const;  // the most the spells try: the cores' count for reads from the cache
    unsigned tried_count() const;
    void probe(std::uint64_t now_ns);
    void go_on(bool up, long double rate_found, std::uint64_t now_ns);
    void cached(std::uint64_t now_ns);
    void from_device(std::uint64_t now_ns);
    void hold(std::uint64_t now_ns);
    Verdict weigh() const;
    void decide(long double rate, std::uint64_t now_ns);
    std::uint64_t spell_ns(std::uint64_t now_ns) const;
    // Whether the reads the system told of (at least `at_least`) mostly came from its cache.
    static bool mostly_from_memory(const ReadTally& t, std::uint32_t at_least);

    const unsigned most_;
    const unsigned cached_;
    const std::uint64_t began_ns_;
    unsigned allowed_ = 1;
    unsigned level_ = 1;  // the count found, or being tried against
    Phase phase_ = Phase::Start;
    bool cache_ = false;      // the reads come from the system's cache
    bool up_ = true;          // the count tried is twice level_ (else half of it)
    bool climbed_ = false;    // this look went up from where it began
    unsigned spells_ = 0;     // of the look, done
    std::uint64_t since_ns_;  // start of what seen_ counts (Warm: since the count was set)
    ReadTally seen_;
    ReadTally source_;                 // reads told since the source was last looked at
    unsigned against_ = 0;             // looks at the source in a row that said otherwise
    long double found_rates_[3] = {};  // work per ns of the look's spells at level_
    long double tried_rates_[2] = {};  // and at the count tried
    std::uint64_t probe_from_ns_ = 0;
    std::uint64_t hold_until_ns_ = 0;
};

}  // namespace brenvo
