#pragma once
// Whole small files the program reads and writes itself: settings, the
// requests and results it exchanges with its elevated helper, the startup
// manager's records. Writes reach the disk before they count as done.
//
// No fault seam applies here: the callers check fs::injected_fault where
// their paths are subject to it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os_error.h"

namespace brenvo::fs {

struct EntryRef;  // platform/fs.h

// The whole content of `p`, links followed, read to its end (the size the
// metadata reports is not trusted), but never past `max_bytes`: each file the
// program reads has a bound of its own, and a larger one fails with
// kFileCorrupt, as the damaged file it is, once its size says so or the
// byte after the bound was read. Only a regular file is read: anything else
// (a folder, a FIFO, a device) fails at once with access denied.
struct WholeFileRead {
    std::optional<std::string> bytes;
    OsError error;  // when `bytes` is absent
};
WholeFileRead read_whole_file(const std::filesystem::path& p, std::uint64_t max_bytes);
// The same for the entry `e` of a folder the caller holds (NoLinkDir):
// opened in that very folder, by its handle, whatever was put in the
// folder's path since it was opened, and never through a link or reparse
// point at the entry itself, which fails with kCantAccessFile.
WholeFileRead read_whole_file(const EntryRef& e, std::uint64_t max_bytes);

enum class FileWrite {
    // Creates or truncates, following a link at the name.
    Truncate,
    // Creates or truncates, but never writes through a link: a link at the
    // name fails the call and what it leads to is not touched.
    TruncateNoLink,
    // Creates a new file; fails when anything, a link included, has the name.
    CreateNew,
};
// Writes `bytes` in full and flushes them to the disk. When writing fails
// after the file was opened, a file this call created is removed again; one
// that was there before keeps what was written.
std::optional<OsError> write_whole_file(const std::filesystem::path& p, std::string_view bytes,
                                        FileWrite mode);

// Renames `from` onto `to`, replacing a file of that name in one step: a
// reader sees the old file or the new one. For a finished temporary file
// taking its final name; every other move goes through the no-replace calls
// of fs.h.
std::optional<OsError> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// True when `error` can be another program holding the file for a moment:
// Windows refuses to replace or remove a file that is open without delete
// sharing (a reader, a virus scanner), and the same call succeeds once it
// is closed. False for every error a retry cannot help, and always on Linux.
bool may_pass_when_retried(const OsError& error);

}  // namespace brenvo::fs
