// Copies of a file that never replace what is at their name, and never leave
// a partial file there.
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

// Writes everything `in` holds from its start into `out`, with the source's
// times, and flushes it to the disk. The injected copy limit applies. The data
// is read from that very handle; the system's copy call would open the name
// again, and Wine's never reports progress, so a fault after N bytes could
// not be injected there.
std::optional<OsError> write_copy(HANDLE in, HANDLE out, const BY_HANDLE_FILE_INFORMATION& info,
                                  const std::string& to_text) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(in, start, nullptr, FILE_BEGIN)) return last_error();
    const std::optional<std::uint64_t> limit = detail::copy_limit();
    std::uint64_t written = 0;
    std::vector<char> buf(1 << 20);
    for (bool first = true;; first = false) {
        DWORD got = 0;
        if (!::ReadFile(in, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) return last_error();
        if (got == 0) break;
        if (limit && written + got > *limit) {
            const std::size_t allowed = static_cast<std::size_t>(*limit - written);
            if (allowed > 0) write_all(out, buf.data(), allowed);
            return OsError{oserr::kDiskFull};
        }
        if (!write_all(out, buf.data(), got)) return last_error();
        written += got;
        if (first) detail::step(FsStep::CopyWriting, to_text);
    }
    // The copy keeps the file's times, as the move it stands in for would.
    ::SetFileTime(out, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
    if (!::FlushFileBuffers(out)) return last_error();
    detail::step(FsStep::CopyComplete, to_text);
    return std::nullopt;
}

bool mark_for_deletion(HANDLE h, bool on) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(on ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

bool is_exists_code(DWORD code) {
    return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
}

// copy_file_no_replace, and with `follow_link` copy_link_target_no_replace.
std::optional<OsError> copy_entry(const EntryRef& from, const std::filesystem::path& to, bool follow_link) {
    const std::filesystem::path src = path_of(from);
    if (auto f = injected_fault(src, FsOp::Read)) return f;
    if (path_exists(to)) return OsError{oserr::kAlreadyExists};
    detail::step(FsStep::BeforeCopyOpen, from.path);
    const std::wstring src_api = api_path(src);
    // Held for the whole copy: opened on the entry itself, never through a
    // link (or on the file a link leads to, when that is what is copied),
    // and shared for reading and writing but not for deletion, so the name
    // cannot be renamed, removed or replaced until the copy is done.
    Handle in(::CreateFileW(src_api.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, follow_link ? 0 : FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!in.ok()) return last_error();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(in.get(), &info)) return last_error();
    if ((info.dwFileAttributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
        ::GetFileType(in.get()) != FILE_TYPE_DISK)
        return OsError{oserr::kAccessDenied};

    // The temporary and the final name are entries of the folder of `to`,
    // held by its handle for the while.
    const std::wstring name = to.filename().native();
    Handle folder(::CreateFileW(api_path(to.parent_path()).c_str(), FILE_ADD_FILE | FILE_TRAVERSE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.ok()) return last_error();
    const std::string to_text = win::path_to_utf8(to);
    const std::string base = "." + win::path_to_utf8(to.filename()) + ".part-";
    auto create_temporary = [&](ULONG options) {
        HANDLE h = INVALID_HANDLE_VALUE;
        for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
            h = win32::open_in_folder(folder.get(), win::widen(base + detail::temp_suffix()),
                                      GENERIC_WRITE | DELETE, 0, FILE_CREATE,
                                      FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY | options);
            if (h == INVALID_HANDLE_VALUE && !is_exists_code(::GetLastError())) break;
        }
        return h;
    };
    // And its marks (read-only, hidden, ...), once the data is in place: a
    // read-only file could not go with its handle.
    auto keep_marks = [&] {
        constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (info.dwFileAttributes & kKept)
            ::SetFileAttributesW(api_path(to).c_str(), info.dwFileAttributes & kKept);
    };

    if (!detail::unnamed_temporaries_refused()) {
        // The system removes this name when the handle goes, also when the
        // process is killed; the file lives on under the second name it gets
        // once complete.
        Handle out(create_temporary(FILE_DELETE_ON_CLOSE));
        if (!out.ok()) return last_error();
        detail::step(FsStep::CopyOpened, to_text);
        if (auto err = write_copy(in.get(), out.get(), info, to_text)) return err;
        if (win32::link_in_folder(out.get(), folder.get(), name)) {
            out.close();
            keep_marks();
            return std::nullopt;
        }
        const DWORD code = ::GetLastError();
        if (is_exists_code(code)) return OsError{oserr::kAlreadyExists};
        // Anything but a file system without second names fails the copy.
        if (code != ERROR_NOT_SUPPORTED && code != ERROR_INVALID_FUNCTION && code != ERROR_INVALID_PARAMETER)
            return OsError{static_cast<int>(code)};
    }

    // A named temporary, marked for removal from the start until it is
    // complete: a process killed meanwhile leaves nothing.
    Handle out(create_temporary(0));
    if (!out.ok()) return last_error();
    mark_for_deletion(out.get(), true);
    detail::step(FsStep::CopyOpened, to_text);
    auto fail = [&](OsError err) -> std::optional<OsError> {
        mark_for_deletion(out.get(), true);
        out.close();
        return err;
    };
    if (auto err = write_copy(in.get(), out.get(), info, to_text)) return fail(*err);
    if (!mark_for_deletion(out.get(), false)) return fail(last_error());
    if (!win32::rename_in_folder_no_replace(out.get(), folder.get(), name)) {
        const DWORD code = ::GetLastError();
        return fail(is_exists_code(code) ? OsError{oserr::kAlreadyExists} : OsError{static_cast<int>(code)});
    }
    ::FlushFileBuffers(out.get());  // its new name, as a write-through move would
    out.close();
    keep_marks();
    return std::nullopt;
}

}  // namespace

std::optional<OsError> copy_file_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    return copy_entry(from, to, /*follow_link=*/false);
}

std::optional<OsError> copy_link_target_no_replace(const EntryRef& from, const std::filesystem::path& to) {
    return copy_entry(from, to, /*follow_link=*/true);
}

}  // namespace brenvo::fs
