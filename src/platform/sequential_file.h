#pragma once
// A regular file read from an offset to its end, for hashing its content.
// The open refuses what is not a regular file on the opened handle, so a
// link, folder, FIFO or device put in the file's place is never read and
// cannot block the reader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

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

    // Opens `path` positioned at `offset`. False when it cannot be opened, is
    // not a regular file, or cannot be positioned there.
    bool open(const std::filesystem::path& path, std::uint64_t offset);
    bool is_open() const { return handle_ != kNone; }
    void close();

    // Tells the system the file is read on from `offset` to its end.
    void expect_sequential(std::uint64_t offset);
    // Up to `size` bytes at the current position: the count, 0 at the end,
    // -1 on a read error.
    std::int64_t read(char* buffer, std::size_t size);

    std::uint64_t size() const { return size_; }  // at the open
    const FileStamp& stamp() const { return stamp_; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;  // a descriptor, or a HANDLE on Windows
    std::uint64_t size_ = 0;
    FileStamp stamp_;
};

// How many files this process may hold open at once; absent when the system
// sets no small limit.
std::optional<std::uint64_t> open_file_limit();

}  // namespace brenvo::fs
