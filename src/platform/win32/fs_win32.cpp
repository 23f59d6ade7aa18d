#include <windows.h>

#include <atomic>
#include <string>

#include "platform/fs.h"
#include "platform/win32/wide.h"

namespace brenvo::fs {
namespace {

OsError last_error() {
    return OsError{static_cast<int>(::GetLastError())};
}

}  // namespace

std::optional<OsError> replace_file_contents(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<std::uint64_t> counter{0};
    std::filesystem::path temp = file;
    temp += L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
    HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    std::optional<OsError> error;
    std::size_t off = 0;
    while (!error && off < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - off, 1u << 30));
        DWORD wrote = 0;
        if (!::WriteFile(h, bytes.data() + off, want, &wrote, nullptr))
            error = last_error();
        else
            off += wrote;
    }
    if (!error && !::FlushFileBuffers(h)) error = last_error();
    if (!::CloseHandle(h) && !error) error = last_error();
    if (!error && !::MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = last_error();
    if (error) ::DeleteFileW(temp.c_str());
    return error;
}

}  // namespace brenvo::fs
