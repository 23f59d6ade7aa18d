// Local time from the system's time zone rules, daylight saving included.
#include <windows.h>

#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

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

std::mutex g_zone_mu;
std::wstring g_zone_key;  // the system's zone when empty

// The zone the system's rules come from: a test's, or the one set up.
bool zone_for_year(WORD year, TIME_ZONE_INFORMATION& zone) {
    DYNAMIC_TIME_ZONE_INFORMATION dynamic{};
    {
        std::lock_guard lock(g_zone_mu);
        if (!g_zone_key.empty()) {
            g_zone_key.copy(dynamic.TimeZoneKeyName, std::size(dynamic.TimeZoneKeyName) - 1);
            return ::GetTimeZoneInformationForYear(year, &dynamic, &zone);
        }
    }
    return ::GetDynamicTimeZoneInformation(&dynamic) != TIME_ZONE_ID_INVALID &&
           ::GetTimeZoneInformationForYear(year, &dynamic, &zone);
}

}  // namespace

bool set_time_zone_for_testing(const char* zone) {
    // The system's names of the zones the tests use.
    static const std::pair<const char*, const wchar_t*> names[] = {
        {"UTC", L"UTC"},
        {"Asia/Shanghai", L"China Standard Time"},
        {"Asia/Kolkata", L"India Standard Time"},
        {"America/New_York", L"Eastern Standard Time"},
        {"Europe/Berlin", L"W. Europe Standard Time"},
    };
    std::lock_guard lock(g_zone_mu);
    if (!zone) {
        g_zone_key.clear();
        return true;
    }
    for (const auto& [iana, key] : names)
        if (std::strcmp(iana, zone) == 0) {
            g_zone_key = key;
            return true;
        }
    return false;
}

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
    TIME_ZONE_INFORMATION zone{};
    const bool have_year = zone_for_year(utc.wYear, zone);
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
