#include <windows.h>

#include <algorithm>

#include "platform/sequential_file.h"
#include "platform/utf8_path.h"
#include "platform/win32/fs_win32.h"

namespace brenvo::fs {

namespace {

HANDLE as_handle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// The reparse point itself is opened, never what it leads to; others may go
// on reading, writing and deleting the file meanwhile, as they could with a
// file open for reading on Linux. Past MAX_PATH the path goes in its long
// form, or the open fails and a deep file would be left out of a scan.
std::intptr_t open_for_reading(const std::filesystem::path& path) {
    const HANDLE h = ::CreateFileW(
        win32::api_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return reinterpret_cast<std::intptr_t>(h);
}

}  // namespace

std::intptr_t SequentialFile::open_handle(const std::string& path_text) {
    return open_for_reading(path_from_utf8(std::string_view(path_text)));
}

// Windows names the entry by its whole path (EntryRef::path); the held folders
// on its way cannot be renamed meanwhile.
std::intptr_t SequentialFile::open_handle(const EntryRef& entry) {
    return open_for_reading(path_from_utf8(entry.path));
}

bool SequentialFile::regular_file_facts(std::intptr_t handle, std::uint64_t& size, FileStamp& stamp) {
    const HANDLE h = as_handle(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    stamp = {info.dwVolumeSerialNumber,
             (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
             static_cast<std::int64_t>(ticks / 10000000), static_cast<std::int64_t>(ticks % 10000000) * 100};
    return true;
}

void SequentialFile::close_handle(std::intptr_t handle) {
    ::CloseHandle(as_handle(handle));
}

// The open asked for sequential reading already.
void SequentialFile::expect_sequential(std::uint64_t) const {}

std::int64_t SequentialFile::read_at(char* buffer, std::size_t size, std::uint64_t offset,
                                     ReadSource* source) const {
    if (source != nullptr) *source = ReadSource::Unknown;  // the system does not say
    // The offset goes with the request, so threads reading one handle do not
    // move each other's position.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(as_handle(handle_), buffer, want, &got, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

bool path_too_long_to_open(std::string_view) {
    return false;
}

// Handles are limited only by memory on Windows.
std::optional<std::uint64_t> open_file_limit() {
    return std::nullopt;
}

}  // namespace brenvo::fs
