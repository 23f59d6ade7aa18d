#pragma once
// A regular file read forward from offsets of the reader's choosing, for
// comparing contents. The open refuses what is not a regular file on the
// opened handle, so a link, folder, FIFO or device put in the file's place is
// never read and cannot block the reader.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace brenvo::fs {

// What tells one version of a file from another: the file itself (device and
// inode; volume serial and file index on Windows) and its last write time.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified_sec = 0;
    std::int64_t modified_nsec = 0;
    bool operator==(const FileStamp&) const = default;
};

// Where the bytes of a read came from, as far as the system tells: from the
// memory that caches files, or from the device. Windows does not tell.
enum class ReadSource : std::uint8_t { Unknown, Memory, Device };

class SequentialFile {
public:
    SequentialFile() = default;
    ~SequentialFile() { close(); }
    SequentialFile(SequentialFile&& other) noexcept
        : handle_(other.handle_), size_(other.size_), stamp_(other.stamp_) {
        other.handle_ = kNone;
    }
    SequentialFile& operator=(SequentialFile&& other) noexcept;
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    // Opens the file a walk named by `path_text` (the system's own bytes here,
    // UTF-8 on Windows). False when it cannot be opened or is not a regular file.
    bool open(const std::string& path_text);
    // Opens the entry of a folder held open (RootedDir, NoLinkDir), the same
    // way: what a path too long to name in one call still reaches.
    bool open(const EntryRef& entry);
    bool is_open() const { return handle_ != kNone; }
    void close();

    // Tells the system the file is read on from `offset` to its end.
    void expect_sequential(std::uint64_t offset) const;
    // Up to `size` bytes at `offset`: the count, 0 at the end, -1 on a read
    // error. No position is kept, so several threads may read one open file.
    // `source`, when given, says where the bytes came from.
    std::int64_t read_at(char* buffer, std::size_t size, std::uint64_t offset,
                         ReadSource* source = nullptr) const;

    std::uint64_t size() const { return size_; }       // at the open
    const FileStamp& stamp() const { return stamp_; }  // at the open; kept after close()

private:
    // A descriptor, or a HANDLE on Windows; kNone for a failed open (-1 is
    // also INVALID_HANDLE_VALUE).
    static constexpr std::intptr_t kNone = -1;

    // Takes an opened descriptor or handle: keeps it when it is a regular file.
    bool adopt(std::intptr_t handle);

    // What each system does its own way (sequential_file_linux.cpp,
    // sequential_file_win32.cpp); the rest is shared (sequential_file.cpp).
    static std::intptr_t open_handle(const std::string& path_text);
    static std::intptr_t open_handle(const EntryRef& entry);
    // The size and stamp of a regular file; false for anything else.
    static bool regular_file_facts(std::intptr_t handle, std::uint64_t& size, FileStamp& stamp);
    static void close_handle(std::intptr_t handle);

    std::intptr_t handle_ = kNone;  // a descriptor, or a HANDLE on Windows
    std::uint64_t size_ = 0;
    FileStamp stamp_;
};

// True when the system takes no path this long in one call (Linux: 4,096
// bytes with the final NUL), so that a walked file so deep is opened from a
// folder held open on its way. Windows takes any length in the long form.
bool path_too_long_to_open(std::string_view path_text);

// How many files this process may hold open at once; absent when the system
// sets no small limit.
std::optional<std::uint64_t> open_file_limit();

}  // namespace brenvo::fs
