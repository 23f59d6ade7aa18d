#pragma once
// Wall-clock time. Everything that stamps a log line, a file name or a
// manifest line asks this clock, so tests can fix the moment.
#include <chrono>
#include <cstdint>
#include <string>

namespace brenvo {

struct LocalTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utc_offset_minutes = 0;  // east of UTC is positive
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

// The process-wide clock: the system clock unless a test installs another.
Clock& system_clock();
void set_clock_for_testing(Clock* clock);  // nullptr restores the system clock

// Local time of `t` in the process time zone (TZ), with its UTC offset.
LocalTime to_local_time(std::chrono::system_clock::time_point t);
LocalTime local_now();

// For tests whose expectations are local times: the local time of `zone` (an
// IANA name such as "Asia/Shanghai") in place of the system's zone, until
// called with nullptr. On Windows the zone is the system's setting, not TZ, so
// the test fixes it here rather than in the environment. False for a zone the
// Windows build has no name for.
bool set_time_zone_for_testing(const char* zone);

// A clock that tests move by hand.
class FixedClock : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point t) : t_(t) {}
    std::chrono::system_clock::time_point now() const override { return t_; }
    void set(std::chrono::system_clock::time_point t) { t_ = t; }
    void advance(std::chrono::milliseconds d) { t_ += d; }

private:
    std::chrono::system_clock::time_point t_;
};

}  // namespace brenvo
