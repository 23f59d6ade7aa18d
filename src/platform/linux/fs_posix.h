#pragma once
// The system calls the parts of this system's file layer share (fs_linux.cpp,
// fs_copy_linux.cpp, fs_write_linux.cpp).
#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/fs.h"
#include "platform/os_error.h"

namespace brenvo::fs::posix {

OsError from_errno(int e);
// renameat2 with RENAME_NOREPLACE, falling back to link + unlink where the
// file system does not know the flag. Each name is relative to its folder's
// descriptor (or a path with AT_FDCWD). No fault injection here.
std::optional<OsError> rename_noreplace_raw(int dir_fd, const char* name, int to_dir_fd, const char* to);
std::optional<OsError> rename_noreplace_raw(int dir_fd, const char* name, const std::filesystem::path& to);
std::filesystem::path path_of(const EntryRef& e);
// Syncs the folder that holds `p`, so that a name made or renamed there lasts.
void sync_dir_of(const std::filesystem::path& p);
// write() until all of it is written; false (errno set) on an error.
bool write_all(int fd, const char* data, std::size_t n);

}  // namespace brenvo::fs::posix
