#pragma once
// What the clock (clock.cpp) takes from each system.
#include <cstdint>

#include "platform/clock.h"

namespace brenvo::clock_system {

// The local date and time, with its UTC offset, of a whole second since
// 1970-01-01 UTC (milliseconds are left at 0).
LocalTime local_time_of_second(std::int64_t unix_seconds);

}  // namespace brenvo::clock_system
