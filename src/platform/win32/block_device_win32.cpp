#include <windows.h>
#include <winioctl.h>

#include <string>

#include "platform/block_device.h"

namespace brenvo {
namespace {

// The device name of the volume that holds `path`: its volume GUID path,
// which also names a volume mounted in a folder, or "\\.\X:" for a drive
// letter the mount manager does not name.
std::wstring volume_device(const std::filesystem::path& path) {
    wchar_t mount[MAX_PATH + 1];
    if (!::GetVolumePathNameW(path.c_str(), mount, MAX_PATH + 1)) return {};
    std::wstring device;
    wchar_t volume[MAX_PATH + 1];
    if (::GetVolumeNameForVolumeMountPointW(mount, volume, MAX_PATH + 1)) {
        device = volume;
    } else {
        const std::wstring m = mount;
        if (m.size() < 2 || m[1] != L':') return {};  // a share: not a disk of this machine
        device = L"\\\\.\\" + m.substr(0, 2);
    }
    // The device itself, not the root folder on it.
    if (!device.empty() && device.back() == L'\\') device.pop_back();
    return device;
}

}  // namespace

bool on_rotational_storage(const std::filesystem::path& path) {
    const std::wstring device = volume_device(path);
    if (device.empty()) return false;
    // No access is needed to ask the storage stack about the device.
    HANDLE h = ::CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR answer{};
    DWORD returned = 0;
    const bool asked = ::DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &answer,
                                         sizeof answer, &returned, nullptr);
    ::CloseHandle(h);
    // A head that must seek is a spinning disk; no answer is no spinning disk,
    // as where the system's block-device tree does not tell.
    return asked && returned >= sizeof answer && answer.IncursSeekPenalty;
}

}  // namespace brenvo
