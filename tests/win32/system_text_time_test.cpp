// The system's error texts and local time on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/clock.h"
#include "platform/os_error.h"
#include "platform/win32/wide.h"

namespace brenvo {
namespace {

using namespace std::chrono;

TEST(WindowsErrorText, IsTheSystemsMessageWithoutItsLineEnd) {
    for (int code : {0, 2, 3, 5, 32, 87, 112, 259, 1223, 1460}) {
        SCOPED_TRACE(code);
        wchar_t buf[1024];
        const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                         static_cast<DWORD>(code), 0, buf, 1024, nullptr);
        ASSERT_GT(n, 0u);
        std::wstring expected(buf, n);
        while (!expected.empty() && (expected.back() == L'\n' || expected.back() == L'\r'))
            expected.pop_back();
        const std::string text = system_message(code);
        EXPECT_EQ(text, win::narrow(expected));
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.back(), '\n');
        EXPECT_EQ(os_error_text(code), text + " (os error " + std::to_string(code) + ")");
    }
    EXPECT_NE(system_message(2), system_message(5));
    // A code the system has no message for.
    EXPECT_EQ(system_message(0x3FFFFFFF), kUnknownSystemMessage);
    EXPECT_EQ(OsError{0x3FFFFFFF}.text(), std::string(kUnknownSystemMessage) + " (os error 1073741823)");
    // The C runtime's errno still maps onto the Windows codes.
    EXPECT_EQ(os_error_from_errno(ENOENT).code, oserr::kFileNotFound);
    EXPECT_EQ(windows_code_from_errno(EACCES), oserr::kAccessDenied);
}

std::int64_t minutes_of(const SYSTEMTIME& st) {
    FILETIME ft{};
    ::SystemTimeToFileTime(&st, &ft);
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 600000000ULL);
}

// Under Wine the zone is the one of the Unix process that starts the
// program (TZ or /etc/localtime), UTC on the build machine; the checks hold
// in any zone, e.g. with TZ=America/New_York or TZ=Asia/Kolkata.
SYSTEMTIME system_time(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    return st;
}

TEST(WindowsLocalTime, FollowsTheSystemsTimeZone) {
    // The offset the time zone information gives for now, daylight saving included.
    TIME_ZONE_INFORMATION tz{};
    const DWORD which = ::GetTimeZoneInformation(&tz);
    ASSERT_NE(which, TIME_ZONE_ID_INVALID);
    long bias = tz.Bias;
    if (which == TIME_ZONE_ID_DAYLIGHT) bias += tz.DaylightBias;
    if (which == TIME_ZONE_ID_STANDARD) bias += tz.StandardBias;
    const LocalTime now = to_local_time(system_clock::now());
    EXPECT_EQ(now.utc_offset_minutes, -bias);  // east of UTC is positive

    struct Case {
        system_clock::time_point t;
        int year, month, day, hour, minute, second, millisecond;  // in UTC
    };
    const Case cases[] = {
        {system_clock::time_point(milliseconds(1'765'802'096'789)), 2025, 12, 15, 12, 34, 56, 789},
        {system_clock::time_point(milliseconds(-500)), 1969, 12, 31, 23, 59, 59, 500},
        {system_clock::time_point(seconds(951'782'400)), 2000, 2, 29, 0, 0, 0, 0},
        {system_clock::time_point(seconds(1'751'371'200)), 2025, 7, 1, 12, 0, 0, 0},  // northern summer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        const LocalTime lt = to_local_time(c.t);
        const SYSTEMTIME utc = system_time(c.year, c.month, c.day, c.hour, c.minute, c.second);
        const SYSTEMTIME local = system_time(lt.year, lt.month, lt.day, lt.hour, lt.minute, lt.second);
        EXPECT_EQ(minutes_of(local) - minutes_of(utc), lt.utc_offset_minutes);
        EXPECT_EQ(lt.second, c.second);
        EXPECT_EQ(lt.millisecond, c.millisecond);
        // The system's own conversion of the same moment.
        SYSTEMTIME expected{};
        ASSERT_TRUE(::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &expected));
        EXPECT_EQ(minutes_of(expected), minutes_of(local));
    }

    // The process clock is the system's, unless a test fixes it.
    FixedClock fixed(system_clock::time_point(seconds(1'700'000'000)));
    set_clock_for_testing(&fixed);
    EXPECT_EQ(local_now().year, 2023);
    set_clock_for_testing(nullptr);
    EXPECT_GE(local_now().year, 2025);
}

}  // namespace
}  // namespace brenvo
