// The storage probe asks the volume's device whether its head must seek;
// where that cannot be asked the answer is "not rotational".
#include "platform/block_device.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <optional>

#include "win32/win_support.h"

namespace brenvo {
namespace {

// The question asked of the drive letter's device directly: nullopt when
// the system gives no answer.
std::optional<bool> seek_penalty_of_drive(wchar_t letter) {
    const std::wstring device = std::wstring(L"\\\\.\\") + letter + L":";
    HANDLE h = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
    DWORD returned = 0;
    const bool ok = ::DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer,
                                      sizeof answer, &returned, nullptr);
    ::CloseHandle(h);
    if (!ok || returned < sizeof answer) return std::nullopt;
    return answer.IncursSeekPenalty != 0;
}

TEST(WinBlockDevice, TheVolumesAnswerOrNotRotational) {
    test::WinTempDir tmp("brenvo-storage");
    const std::optional<bool> raw = seek_penalty_of_drive(tmp.path().native()[0]);
    // Wine answers no storage query: the probe must then say "not rotational".
    if (test::under_wine()) {
        EXPECT_FALSE(raw.has_value());
    }
    EXPECT_EQ(on_rotational_storage(tmp.path()), raw.value_or(false));
    EXPECT_EQ(on_rotational_storage(tmp.path() / L"file-not-there"), raw.value_or(false));
    // No volume at all.
    EXPECT_FALSE(on_rotational_storage(L""));
    EXPECT_FALSE(on_rotational_storage(L"Q:\\no-such-drive"));
}

}  // namespace
}  // namespace brenvo
