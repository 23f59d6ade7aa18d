// Local time from the system's time zone rules, daylight saving included.
#include <windows.h>

#include "platform/clock_system.h"
#include "platform/registry.h"  // the FILETIME conversions

namespace brenvo {
namespace {

std::int64_t ticks_of(const SYSTEMTIME& st) {
    FILETIME ft{};
    ::SystemTimeToFileTime(&st, &ft);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) |
                                     ft.dwLowDateTime);
}

}  // namespace

namespace clock_system {

LocalTime local_time_of_second(std::int64_t unix_seconds) {
    using namespace std::chrono;
    // The system's calendar starts in 1601: earlier moments read as its start.
    const std::uint64_t ticks = filetime_from_time_point(system_clock::time_point(seconds(unix_seconds)));
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{}, local{};
    LocalTime lt;
    if (!::FileTimeToSystemTime(&ft, &utc)) return lt;
    // The rules of that year, as the dynamic time zone gives them, so a date
    // in a year whose daylight saving dates differ gets that year's offset.
    DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
    TIME_ZONE_INFORMATION zone{};
    const bool have_year = ::GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID &&
                           ::GetTimeZoneInformationForYear(utc.wYear, &dynamic, &zone);
    if (!::SystemTimeToTzSpecificLocalTime(have_year ? &zone : nullptr, &utc, &local)) local = utc;
    lt.year = local.wYear;
    lt.month = local.wMonth;
    lt.day = local.wDay;
    lt.hour = local.wHour;
    lt.minute = local.wMinute;
    lt.second = local.wSecond;
    lt.utc_offset_minutes = static_cast<int>((ticks_of(local) - ticks_of(utc)) / (60 * 10000000LL));
    return lt;
}

}  // namespace clock_system
}  // namespace brenvo
