#include <windows.h>
// after windows.h, which it needs
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/file_io.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide.h"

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

namespace {

WholeFileRead failed_read(DWORD code) {
    return {std::nullopt, OsError{static_cast<int>(code)}};
}

// Reads the open file `h` to its end, no more than `max_bytes`.
WholeFileRead read_open_file(HANDLE h, std::uint64_t max_bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h, &size)) return {std::nullopt, last_error()};
    if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return failed_read(oserr::kFileCorrupt);
    std::string text;
    text.reserve(static_cast<std::size_t>(size.QuadPart));
    char buf[65536];
    for (;;) {
        // One byte past the bound is enough to tell a file that grew past it.
        const std::uint64_t room = max_bytes + 1 - text.size();
        DWORD got = 0;
        if (!::ReadFile(h, buf, static_cast<DWORD>(std::min<std::uint64_t>(sizeof buf, room)), &got, nullptr))
            return {std::nullopt, last_error()};
        if (got == 0) break;
        text.append(buf, got);
        if (text.size() > max_bytes) return failed_read(oserr::kFileCorrupt);
    }
    return {std::move(text), {}};
}

// Every sharing allowed: the reader never stops another from writing,
// renaming or deleting the file meanwhile.
constexpr DWORD kReadShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

WholeFileRead read_whole_file(const std::filesystem::path& p, std::uint64_t max_bytes) {
    Handle h(::CreateFileW(api_path(p).c_str(), GENERIC_READ, kReadShare, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.ok()) return {std::nullopt, last_error()};
    if (::GetFileType(h.get()) != FILE_TYPE_DISK) return failed_read(ERROR_ACCESS_DENIED);
    return read_open_file(h.get(), max_bytes);
}

WholeFileRead read_whole_file(const EntryRef& e, std::uint64_t max_bytes) {
    const std::wstring name = win::widen(e.name);
    if (!win32::single_component(name)) return failed_read(ERROR_INVALID_NAME);
    const std::wstring path = api_path(win::path_from_utf8(e.path));
    // The name's own attributes first: Wine opens what a Unix link leads to
    // even when asked for the link itself.
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        return failed_read(oserr::kCantAccessFile);
    const HANDLE folder = win32::held_folder_of(e);
    Handle h(folder ? win32::open_in_folder(folder, name, GENERIC_READ, kReadShare, FILE_OPEN,
                                            FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY)
                    : ::CreateFileW(path.c_str(), GENERIC_READ, kReadShare, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.ok()) return {std::nullopt, last_error()};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.get(), &info)) return {std::nullopt, last_error()};
    // Checked again on the handle: the name may have changed in between.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return failed_read(oserr::kCantAccessFile);
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
        ::GetFileType(h.get()) != FILE_TYPE_DISK)
        return failed_read(ERROR_ACCESS_DENIED);
    return read_open_file(h.get(), max_bytes);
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
