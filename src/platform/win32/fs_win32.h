#pragma once
// What the file layer's Windows parts share.
#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/fs.h"

namespace brenvo::fs::win32 {

// A file or folder handle, closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    void reset(HANDLE h) {
        if (ok()) ::CloseHandle(h_);
        h_ = h;
    }
    // False when the system reports a late failure; closing twice is a no-op.
    bool close() { return !ok() || ::CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE h_;
};

inline bool is_missing_code(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// A junction or symbolic link (any reparse point) is a link here.
inline FileKind kind_of_attributes(DWORD attrs) {
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Symlink;
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    if (attrs & FILE_ATTRIBUTE_DEVICE) return FileKind::Other;
    return FileKind::Regular;
}

// The path as the API takes it: past MAX_PATH only with the "\\?\" prefix,
// and the text made normal first, as the API no longer cleans it then.
std::wstring api_path(const std::filesystem::path& p);

// Writes all `n` bytes, in as many calls as the system needs.
bool write_all(HANDLE h, const char* data, std::size_t n);

// The path an EntryRef names, as the system spells it.
std::filesystem::path path_of(const EntryRef& e);

// The folder handle an EntryRef of a held folder carries in `dir_fd`
// (HandleToLong: a handle's upper half means nothing), or null when it
// carries none and `path` alone names the entry.
HANDLE held_folder_of(const EntryRef& e);
// `name` as one component of a folder: not empty, not "." or "..", and free
// of separators and of the ":" that would name a stream of another file.
bool single_component(const std::wstring& name);
// Opens or creates the entry `name` (single_component) of the folder `dir`
// relative to that handle, as NtCreateFile does with a root directory: the
// folder's path is never looked at again, and a reparse point at the name
// is opened as itself, never followed. `disposition` and `options` are
// NtCreateFile's (FILE_OPEN, FILE_CREATE; FILE_NON_DIRECTORY_FILE, ...);
// synchronous I/O is added. INVALID_HANDLE_VALUE with the last error set on
// failure.
HANDLE open_in_folder(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options);
// Renames the open file `file` (opened with DELETE access) to the entry
// `name` of the folder `dir`, replacing a file of that name: false with the
// last error set when that fails.
bool rename_in_folder(HANDLE file, HANDLE dir, const std::wstring& name);
// The same, failing (ERROR_ALREADY_EXISTS) where `name` is taken.
bool rename_in_folder_no_replace(HANDLE file, HANDLE dir, const std::wstring& name);
// Gives the open file one more name, the entry `name` of the folder `dir`,
// never replacing: false with the last error set when that fails (on a file
// system without such names too).
bool link_in_folder(HANDLE file, HANDLE dir, const std::wstring& name);

}  // namespace brenvo::fs::win32
