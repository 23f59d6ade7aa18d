#include "system/read_pacer.h"

#include <algorithm>

namespace brenvo {

ReadPacer::ReadPacer(unsigned most, std::uint64_t now_ns) : most_(std::max(1u, most)), since_ns_(now_ns) {}

void ReadPacer::begin(Phase phase, unsigned allowed, std::uint64_t now_ns) {
    phase_ = phase;
    allowed_ = allowed;
    since_ns_ = now_ns;
    seen_ = {};
}

void ReadPacer::start_spells(std::uint64_t now_ns) {
    begin(Phase::SpellOne, 1, now_ns);
    spells_from_ns_ = now_ns;
}

bool ReadPacer::mostly_from_memory(std::uint32_t at_least) const {
    const std::uint32_t told = seen_.from_memory + seen_.from_device;
    return told >= at_least && seen_.from_memory * 8u >= told * 7u;
}

unsigned ReadPacer::observe(const ReadTally& since_last, std::uint64_t now_ns, unsigned reading) {
    if (most_ == 1) return allowed_;
    // One reader's spell counts from when the others have finished: what
    // they read until then is what all of them read together.
    if (phase_ == Phase::SpellOne && reading > 1) {
        since_ns_ = now_ns;
        seen_ = {};
        return allowed_;
    }
    seen_ += since_last;
    const std::uint64_t elapsed = now_ns > since_ns_ ? now_ns - since_ns_ : 0;
    const bool spell_done = elapsed >= kSpellNs && seen_.reads >= kSpellReads;
    switch (phase_) {
        case Phase::Start: {
            const std::uint32_t told = seen_.from_memory + seen_.from_device;
            if (mostly_from_memory(kCacheReads)) {
                begin(Phase::Cached, most_, now_ns);
            } else if (told >= kCacheReads || (told == 0 && seen_.reads >= kCacheReads)) {
                // Not from the cache, or the system does not say: the reads so
                // far were made by one reader and start its spell.
                phase_ = Phase::SpellOne;
                spells_from_ns_ = since_ns_;
            }
            break;
        }
        case Phase::Cached:
            // Every so many reads: do they still come from the cache?
            if (seen_.from_memory + seen_.from_device >= 8 * kCacheReads) {
                if (mostly_from_memory(0))
                    begin(Phase::Cached, most_, now_ns);
                else
                    start_spells(now_ns);
            }
            break;
        case Phase::SpellOne:
            if (spell_done) {
                one_work_ = seen_.work;
                one_ns_ = elapsed;
                begin(Phase::SpellAll, most_, now_ns);
            }
            break;
        case Phase::SpellAll:
            if (spell_done) {
                // Work per time, compared without dividing: all readers win
                // when work_all / ns_all >= gain * work_one / ns_one.
                const long double all =
                    static_cast<long double>(seen_.work) * static_cast<long double>(one_ns_);
                const long double one = static_cast<long double>(one_work_) *
                                        static_cast<long double>(elapsed) *
                                        static_cast<long double>(kWideGainEighths) / 8.0L;
                const unsigned choice = all >= one && seen_.work > 0 ? most_ : 1;
                const std::uint64_t spells = now_ns - spells_from_ns_;
                hold_until_ns_ = now_ns + std::max(kHoldMinNs, kHoldFactor * spells);
                begin(Phase::Hold, choice, now_ns);
            }
            break;
        case Phase::Hold:
            if (mostly_from_memory(8 * kCacheReads)) {
                begin(Phase::Cached, most_, now_ns);
            } else if (now_ns >= hold_until_ns_) {
                start_spells(now_ns);
            } else if (seen_.reads >= 8 * kCacheReads) {
                seen_ = {};  // what counts for "from the cache" is recent reads
                since_ns_ = now_ns;
            }
            break;
    }
    return allowed_;
}

}  // namespace brenvo
