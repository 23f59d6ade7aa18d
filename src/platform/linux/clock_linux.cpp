#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clock_system.h"

namespace brenvo {
namespace clock_system {

LocalTime local_time_of_second(std::int64_t unix_seconds) {
    std::time_t tt = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    localtime_r(&tt, &tm);
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.utc_offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
    return lt;
}

}  // namespace clock_system

namespace {

std::mutex g_zone_mu;
bool g_zone_set = false;
std::optional<std::string> g_zone_before;  // TZ as it was before the first test zone

}  // namespace

bool set_time_zone_for_testing(const char* zone) {
    std::lock_guard lock(g_zone_mu);
    if (zone) {
        if (!g_zone_set) {
            const char* old = std::getenv("TZ");
            g_zone_before = old ? std::optional<std::string>(old) : std::nullopt;
            g_zone_set = true;
        }
        setenv("TZ", zone, 1);
    } else if (g_zone_set) {
        if (g_zone_before)
            setenv("TZ", g_zone_before->c_str(), 1);
        else
            unsetenv("TZ");
        g_zone_set = false;
    }
    tzset();
    return true;
}

}  // namespace brenvo
