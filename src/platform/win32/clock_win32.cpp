// Local time from the system's time zone rules, daylight saving included.
#include <windows.h>

#include "platform/clock.h"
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

LocalTime to_local_time(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const std::int64_t ms_total = duration_cast<milliseconds>(t.time_since_epoch()).count();
    std::int64_t secs = ms_total / 1000;
    int ms = static_cast<int>(ms_total % 1000);
    if (ms < 0) {
        ms += 1000;
        secs -= 1;
    }
    // Whole seconds through the system (whose calendar starts in 1601); the
    // milliseconds are kept as they are.
    const std::uint64_t ticks = filetime_from_time_point(system_clock::time_point(seconds(secs)));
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
    lt.millisecond = ms;
    lt.utc_offset_minutes = static_cast<int>((ticks_of(local) - ticks_of(utc)) / (60 * 10000000LL));
    return lt;
}

}  // namespace brenvo
