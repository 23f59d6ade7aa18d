#include "system/read_pacer.h"

#include <algorithm>

namespace brenvo {

ReadPacer::ReadPacer(unsigned most, unsigned cached, std::uint64_t now_ns, Begin begin)
    : most_(std::max(1u, most)),
      cached_(std::clamp(cached, 1u, most_)),
      began_ns_(now_ns),
      since_ns_(now_ns) {
    if (begin == Begin::AtCached && most_ > 1) {
        // The cores' count holds first: work shorter than the hold (a
        // cached walk is over in tens of ms) pays for no spells at counts
        // that may not pay, and a longer one loses little at the cores'.
        level_ = cached_;
        probe_from_ns_ = now_ns;
        hold(now_ns);
    }
}

std::uint64_t ReadPacer::spell_ns(std::uint64_t now_ns) const {
    const std::uint64_t so_far = now_ns > began_ns_ ? now_ns - began_ns_ : 0;
    return std::max(kSpellNs, std::min(kSpellMaxNs, so_far / kSpellShare));
}

bool ReadPacer::mostly_from_memory(const ReadTally& t, std::uint32_t at_least) {
    const std::uint64_t told = std::uint64_t{t.from_memory} + t.from_device;
    return told > 0 && told >= at_least && std::uint64_t{t.from_memory} * 8 >= told * 7;
}

void ReadPacer::spell_at(unsigned count, std::uint64_t now_ns) {
    allowed_ = count;
    phase_ = Phase::Warm;
    since_ns_ = now_ns;
    seen_ = {};
}

unsigned ReadPacer::top() const {
    return cache_ ? cached_ : most_;
}

unsigned ReadPacer::tried_count() const {
    return up_ ? static_cast<unsigned>(std::min<std::uint64_t>(top(), std::uint64_t{level_} * 2))
               : std::max(1u, level_ / 2);
}

void ReadPacer::probe(std::uint64_t now_ns) {
    probe_from_ns_ = now_ns;
    climbed_ = false;
    if (level_ == 1 && top() == 1) {
        hold(now_ns);
        return;
    }
    up_ = level_ < top();
    spells_ = 0;
    spell_at(level_, now_ns);
}

void ReadPacer::go_on(bool up, long double rate_found, std::uint64_t now_ns) {
    up_ = up;
    found_rates_[0] = rate_found;
    spells_ = 1;
    spell_at(tried_count(), now_ns);
}

void ReadPacer::cached(std::uint64_t now_ns) {
    cache_ = true;
    level_ = cached_;
    probe(now_ns);
}

void ReadPacer::from_device(std::uint64_t now_ns) {
    cache_ = false;
    level_ = cached_;
    probe(now_ns);
}

void ReadPacer::hold(std::uint64_t now_ns) {
    allowed_ = level_;
    phase_ = Phase::Hold;
    const std::uint64_t spells = now_ns - probe_from_ns_;
    hold_until_ns_ = now_ns + std::max(kHoldMinNs, kHoldFactor * spells);
}

ReadPacer::Verdict ReadPacer::weigh() const {
    const std::uint64_t share = up_ ? kUpGainPercent : kDownKeepPercent;
    // More threads must do something; fewer may do as little as more did.
    const auto beats = [&](long double tried, long double found) {
        return tried * 100 >= found * share && (tried > 0 || !up_);
    };
    const long double* f = found_rates_;
    const long double* t = tried_rates_;
    if (spells_ == 3) {
        // One spell at the count tried between two at the count found:
        // decided when it beats both, or neither.
        if (beats(t[0], std::max(f[0], f[1]))) return Verdict::Taken;
        if (!beats(t[0], std::min(f[0], f[1]))) return Verdict::Left;
        return Verdict::Undecided;
    }
    // Two spells at the count tried among three at the count found: their
    // mean against the middle of those three, which one spell that stands
    // out (the first of a run, as its threads start) does not move.
    const long double found = std::max(std::min(f[0], f[1]), std::min(std::max(f[0], f[1]), f[2]));
    return beats((t[0] + t[1]) / 2, found) ? Verdict::Taken : Verdict::Left;
}

void ReadPacer::decide(long double rate, std::uint64_t now_ns) {
    // A look's spells alternate between the count found and the count tried,
    // beginning and ending at the count found: three of them, or five when
    // three did not decide.
    if (spells_ % 2 == 0)
        found_rates_[spells_ / 2] = rate;
    else
        tried_rates_[spells_ / 2] = rate;
    ++spells_;
    if (spells_ == 1 || spells_ == 2 || spells_ == 4) {
        spell_at(spells_ % 2 == 1 ? tried_count() : level_, now_ns);
        return;
    }
    const Verdict verdict = weigh();
    if (verdict == Verdict::Undecided) {
        spell_at(tried_count(), now_ns);
        return;
    }
    if (verdict == Verdict::Taken) {
        const long double at_tried = spells_ == 3 ? tried_rates_[0] : (tried_rates_[0] + tried_rates_[1]) / 2;
        level_ = tried_count();
        climbed_ = climbed_ || up_;
        if (up_ ? level_ < top() : level_ > 1)
            go_on(up_, at_tried, now_ns);
        else
            hold(now_ns);
        return;
    }
    // More did not pay: fewer, unless the count was just reached from below.
    if (up_ && !climbed_ && level_ > 1)
        go_on(false, rate, now_ns);
    else
        hold(now_ns);
}

unsigned ReadPacer::observe(const ReadTally& since_last, std::uint64_t now_ns, unsigned reading) {
    if (most_ == 1) return allowed_;
    if (phase_ != Phase::Start) {
        // Every so many reads told: from the cache or from the device?
        source_ += since_last;
        if (std::uint64_t{source_.from_memory} + source_.from_device >= kSourceReads) {
            // Two looks in a row that say otherwise than the reads before,
            // so that a few cached files among cold ones (or the other way
            // round) do not throw the spells over.
            const bool memory = mostly_from_memory(source_, 0);
            source_ = {};
            against_ = memory != cache_ ? against_ + 1 : 0;
            if (against_ >= kSourceTurns) {
                against_ = 0;
                if (memory)
                    cached(now_ns);
                else
                    from_device(now_ns);
                return allowed_;
            }
        }
    }
    switch (phase_) {
        case Phase::Start: {
            seen_ += since_last;
            const std::uint32_t told = seen_.from_memory + seen_.from_device;
            if (mostly_from_memory(seen_, kCacheReads)) {
                cached(now_ns);
            } else if (told >= kCacheReads || (told == 0 && seen_.reads >= kCacheReads)) {
                // Not from the cache, or the system does not say: the spells,
                // from the cores' count (a device that serves one read at a
                // time well is found by halving it).
                from_device(now_ns);
            }
            break;
        }
        case Phase::Warm:
            // Threads told to stop are still at what they had begun: the
            // spell counts once they are done (and none start again before
            // the count goes up).
            if (reading <= allowed_ && now_ns >= since_ns_ + kWarmNs) {
                phase_ = Phase::Spell;
                since_ns_ = now_ns;
                seen_ = {};
            }
            break;
        case Phase::Spell: {
            seen_ += since_last;
            const std::uint64_t elapsed = now_ns > since_ns_ ? now_ns - since_ns_ : 0;
            if (elapsed >= spell_ns(now_ns) && elapsed > 0 && seen_.reads >= kSpellReads)
                decide(static_cast<long double>(seen_.work) / static_cast<long double>(elapsed), now_ns);
            break;
        }
        case Phase::Hold:
            if (now_ns >= hold_until_ns_) probe(now_ns);
            break;
    }
    return allowed_;
}

}  // namespace brenvo
