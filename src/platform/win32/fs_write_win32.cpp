// Appends and whole-file writes: lines added to a file, and a file's contents
// replaced by a complete new file or not at all.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/fs_detail.h"
#include "platform/win32/fs_win32.h"
#include "platform/win32/last_error.h"
#include "platform/win32/wide.h"

namespace brenvo::fs {
namespace {

using win::last_error;
using win32::api_path;
using win32::Handle;
using win32::path_of;
using win32::write_all;

}  // namespace

namespace {

// write_all for an append, cut short where a full disk is injected.
bool append_all(HANDLE h, std::string_view text) {
    const std::uint64_t allowed = detail::take_append_bytes(text.size());
    if (!write_all(h, text.data(), static_cast<std::size_t>(allowed))) return false;
    if (allowed == text.size()) return true;
    ::SetLastError(ERROR_DISK_FULL);
    return false;
}

}  // namespace

std::optional<OsError> append_to_file(const std::filesystem::path& p, const std::string& text) {
    if (auto f = injected_fault(p, FsOp::Modify)) return f;
    // Append-only access: every write lands at the end, also beside another
    // writer of the same file.
    Handle h(::CreateFileW(api_path(p).c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) return last_error();
    if (!append_all(h.get(), text)) return last_error();
    if (!h.close()) return last_error();
    return std::nullopt;
}

std::optional<OsError> append_lines(const std::filesystem::path& p, std::string_view lines, bool to_disk) {
    if (auto f = injected_fault(p, FsOp::Modify)) return f;
    // Append-only writes, as append_to_file's, and reads for the last byte.
    Handle h(::CreateFileW(api_path(p).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.ok()) return last_error();
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(h.get(), &size)) return last_error();
    char last = '\n';
    if (size.QuadPart > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size.QuadPart - 1);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(size.QuadPart - 1) >> 32);
        DWORD got = 0;
        if (!::ReadFile(h.get(), &last, 1, &got, &at)) return last_error();
        if (got != 1) return OsError{oserr::kFileCorrupt};
    }
    if (!lines.empty()) {
        // A line cut short stays one of its own.
        const std::string text = last == '\n' ? std::string(lines) : "\n" + std::string(lines);
        if (!append_all(h.get(), text)) return last_error();
    }
    if (to_disk && !::FlushFileBuffers(h.get())) return last_error();
    if (!h.close()) return last_error();
    if (to_disk) detail::step(FsStep::Flushed, win::path_to_utf8(p));
    return std::nullopt;
}

std::optional<OsError> replace_file_contents(const EntryRef& file, std::string_view bytes) {
    const HANDLE folder = win32::held_folder_of(file);
    if (!folder) return replace_file_contents(path_of(file), bytes);
    // In the held folder by its handle: the temporary file is made there and
    // renamed onto the name there, whatever was put in the folder's path.
    const std::wstring name = win::widen(file.name);
    if (!win32::single_component(name)) return OsError{ERROR_INVALID_NAME};
    remove_leftover_temporaries(file);
    std::string temp;
    Handle h(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !h.ok(); ++attempt) {
        temp = detail::writer_temp_name(file.name);
        h.reset(win32::open_in_folder(folder, win::widen(temp), GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                      FILE_NON_DIRECTORY_FILE));
        if (!h.ok() && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!h.ok()) return last_error();
    std::optional<OsError> error;
    if (!write_all(h.get(), bytes.data(), bytes.size())) error = last_error();
    if (!error && !::FlushFileBuffers(h.get())) error = last_error();
    if (!error)
        detail::step(FsStep::BeforeReplace,
                     win::path_to_utf8(path_of(file).parent_path() / win::path_from_utf8(temp)));
    if (!error && !win32::rename_in_folder(h.get(), folder, name)) error = last_error();
    if (error) {
        // Gone with the handle that made it, wherever the name now leads.
        FILE_DISPOSITION_INFO gone{TRUE};
        ::SetFileInformationByHandle(h.get(), FileDispositionInfo, &gone, sizeof gone);
    }
    if (!h.close() && !error) error = last_error();
    return error;
}

std::optional<OsError> replace_file_contents(const std::filesystem::path& file, std::string_view bytes) {
    const std::wstring file_api = api_path(file);
    remove_leftover_temporaries(file);
    std::filesystem::path temp;
    std::wstring temp_api;
    // A fresh name each time, made only when nothing has it: a link put at
    // one is never opened.
    Handle h(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !h.ok(); ++attempt) {
        temp = file.parent_path() /
               win::path_from_utf8(detail::writer_temp_name(win::path_to_utf8(file.filename())));
        temp_api = api_path(temp);
        h.reset(::CreateFileW(temp_api.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h.ok() && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!h.ok()) return last_error();
    std::optional<OsError> error;
    if (!write_all(h.get(), bytes.data(), bytes.size())) error = last_error();
    if (!error && !::FlushFileBuffers(h.get())) error = last_error();
    if (!h.close() && !error) error = last_error();
    if (!error) detail::step(FsStep::BeforeReplace, win::path_to_utf8(temp));
    if (!error && !::MoveFileExW(temp_api.c_str(), file_api.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = last_error();
    if (error) ::DeleteFileW(temp_api.c_str());
    return error;
}

void remove_leftover_temporaries(const EntryRef& file) {
    remove_leftover_temporaries(path_of(file));
}

void remove_leftover_temporaries(const std::filesystem::path& file) {
    const std::string name = win::path_to_utf8(file.filename());
    const std::filesystem::path folder = file.parent_path();
    WIN32_FIND_DATAW found;
    const std::wstring pattern = api_path(folder / win::path_from_utf8(name + ".tmp-*"));
    HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> gone;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::optional<std::uint64_t> pid = leftover_writer(name, win::path_to_utf8(found.cFileName));
        if (pid && !detail::process_running(*pid)) gone.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const auto& entry : gone) ::DeleteFileW(api_path(folder / entry).c_str());
}

namespace detail {

std::uint64_t this_process_id() {
    return ::GetCurrentProcessId();
}

bool process_running(std::uint64_t pid) {
    if (pid == 0 || pid > 0xFFFFFFFFu) return false;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    // A handle someone still holds keeps the id of a process that has ended.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

}  // namespace detail

}  // namespace brenvo::fs
