#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/file_io.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/last_error.h"

namespace brenvo::fs {
namespace {

using win::last_error;
using win32::api_path;
using win32::Handle;
using win32::write_all;

// What stands at a name that must not be written through: a link (a
// reparse point), a folder or a device is refused.
bool writable_as_file(DWORD attrs) {
    return !(attrs & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

constexpr DWORD kWriteShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

// Opens `path` for writing without ever going through a link, empty: a new
// file, or the file already there cut to nothing once the open handle shows
// it is one. The name's own attributes are checked first as well, because
// Wine opens what a Unix link leads to even when asked for the link itself.
HANDLE open_truncated_no_link(const std::wstring& path, bool& created) {
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && !writable_as_file(attrs)) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, kWriteShare, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            created = true;
            return h;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
        // Another program made the name meanwhile: it is opened as any file there is.
    }
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, kWriteShare, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = ERROR_CANT_ACCESS_FILE;
    if (!::GetFileInformationByHandle(h, &info))
        error = ::GetLastError();
    else if (writable_as_file(info.dwFileAttributes) && ::GetFileType(h) == FILE_TYPE_DISK)
        error = ::SetEndOfFile(h) ? ERROR_SUCCESS : ::GetLastError();
    if (error == ERROR_SUCCESS) return h;
    ::CloseHandle(h);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

WholeFileRead read_whole_file(const std::filesystem::path& p) {
    // Every sharing allowed: the reader never stops another from writing,
    // renaming or deleting the file meanwhile.
    Handle h(::CreateFileW(api_path(p).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.ok()) return {std::nullopt, last_error()};
    std::string text;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) return {std::nullopt, last_error()};
        if (got == 0) break;
        text.append(buf, got);
    }
    return {std::move(text), {}};
}

std::optional<OsError> write_whole_file(const std::filesystem::path& p, std::string_view bytes,
                                        FileWrite mode) {
    const std::wstring path = api_path(p);
    bool created = false;
    HANDLE opened = INVALID_HANDLE_VALUE;
    switch (mode) {
        case FileWrite::Truncate:
            opened = ::CreateFileW(path.c_str(), GENERIC_WRITE, kWriteShare, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            created = opened != INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_ALREADY_EXISTS;
            break;
        case FileWrite::TruncateNoLink:
            opened = open_truncated_no_link(path, created);
            break;
        case FileWrite::CreateNew:
            // CREATE_NEW fails on any entry of the name, a dangling link included.
            opened = ::CreateFileW(path.c_str(), GENERIC_WRITE, kWriteShare, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            created = opened != INVALID_HANDLE_VALUE;
            break;
    }
    Handle h(opened);
    if (!h.ok()) return last_error();
    std::optional<OsError> error;
    if (!write_all(h.get(), bytes.data(), bytes.size()) || !::FlushFileBuffers(h.get())) error = last_error();
    if (!h.close() && !error) error = last_error();
    if (error && created) ::DeleteFileW(path.c_str());
    return error;
}

std::optional<OsError> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(api_path(from).c_str(), api_path(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return last_error();
    return std::nullopt;
}

bool may_pass_when_retried(const OsError& error) {
    return error.code == ERROR_ACCESS_DENIED || error.code == ERROR_SHARING_VIOLATION ||
           error.code == ERROR_LOCK_VIOLATION;
}

}  // namespace brenvo::fs
