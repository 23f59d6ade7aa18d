#pragma once
// The system calls under the folder walker (system/dir_walker.h): a folder
// held open while its entries are listed, examined and entered. Sub-folders
// are only ever entered from their open parent, never through a link and
// never into another volume: a folder where another file system or a bind
// mount stands in (a mount point, a kind of junction) is not entered.
//
// The walker runs these once per entry on trees of millions of files, so
// none of them allocates beyond the entry's name or makes a call the walk
// would not make anyway.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs.h"

namespace brenvo::fs {

// The separator the walker writes between a folder's path and an entry.
inline constexpr char kWalkSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

struct WalkIdentity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const WalkIdentity&) const = default;
};

// One name of a listing as the system gave it.
struct ListedEntry {
    std::string name;  // UTF-8
    // Missing: the listing does not tell (Linux file systems without d_type).
    FileKind kind = FileKind::Missing;
    bool has_size = false;    // the listing gave the size (Windows)
    std::uint64_t size = 0;   // regular files, when has_size
    std::uint64_t inode = 0;  // the listing's inode number; 0 when it gives none
#ifdef _WIN32
    std::wstring wide_name;  // the name as listed, for the calls that follow
#endif
};

// What examining one entry (links not followed) found.
struct EntryStat {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;  // regular files
    WalkIdentity id;
};

enum class WalkRootStatus { Open, Missing, NotDirectory, Unreadable };

class WalkFolder {
public:
    WalkFolder() = default;
    ~WalkFolder() { close(); }
    WalkFolder(const WalkFolder&) = delete;
    WalkFolder& operator=(const WalkFolder&) = delete;
    // A moved folder stays open as it was: the walk hands open folders to
    // the thread that walks them, which never opens them again by path.
    WalkFolder(WalkFolder&& other) noexcept { take(other); }
    WalkFolder& operator=(WalkFolder&& other) noexcept {
        if (this != &other) {
            close();
            take(other);
        }
        return *this;
    }

    // Opens the walk's root; `text` receives its path as the walk writes it
    // (UTF-8, no trailing separator, empty for the file system's root "/").
    WalkRootStatus open_root(const std::filesystem::path& root, bool follow_link, std::string& text);

    // Appends the folder's entries, "." and ".." left out, in listing order.
    // A folder that cannot be listed (vanished, refused) gives none.
    void list(std::vector<ListedEntry>& out);

    // Opens the sub-folder `e` of this folder into `child`, never through a
    // link: false when it vanished, is refused, is no longer a folder, or is
    // a mount point (another volume, or a bind mount, in its place).
    bool open_child(const ListedEntry& e, WalkFolder& child) const;

    // The open folder's own identity; false when it cannot be read.
    bool identity(WalkIdentity& out) const;

    // Examines the entry `e` of this folder without following a link; false
    // when it vanished or cannot be read. Where the listing told the kind
    // and size (Windows), only a regular file's identity costs a call, and
    // only with `file_identity`; there the identity of every other entry,
    // and of a file without `file_identity`, is {0, 0}.
    bool examine(const ListedEntry& e, EntryStat& out, bool file_identity) const;

    // The descriptor EntryRef::dir_fd takes; -1 on Windows.
    int entry_fd() const;

    void close();

private:
    // The moved-from folder is left closed, as a default one is.
    void take(WalkFolder& other) noexcept {
        id_ = std::exchange(other.id_, WalkIdentity{});
#ifdef _WIN32
        path_ = std::exchange(other.path_, std::wstring());
        open_ = std::exchange(other.open_, false);
#else
        fd_ = std::exchange(other.fd_, -1);
        stream_ = std::exchange(other.stream_, nullptr);
#endif
    }

    WalkIdentity id_;  // read when the folder was opened
#ifdef _WIN32
    std::wstring path_;  // the folder's path for the API, without a trailing separator
    bool open_ = false;
#else
    int fd_ = -1;
    void* stream_ = nullptr;  // the DIR listing fd_, once listed; owns fd_ then
#endif
};

// The identities of the folders a walk leaves out; a path that is no folder
// is dropped.
std::vector<WalkIdentity> folder_identities(const std::vector<std::filesystem::path>& folders);

}  // namespace brenvo::fs
