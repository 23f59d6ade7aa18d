#pragma once
// The file collection the large-file tool and the duplicate finder share:
// the record of a walked file, the hooks a scan reports and stops through,
// and the collector that keeps each file once however many names lead to it.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

inline constexpr std::string_view kScanCancelledText = "扫描已取消";

// One regular file found by a walk.
struct FileRecord {
    std::filesystem::path path;
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Identity of a file or folder for "was this seen already": the device and
// inode, so two names of one file (a hard link, a folder reached again
// through a link) are one, while `Photos` and `photos` stay two.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity identity_of(const FileRecord& r);

// (done, total, message); the message is the file or root as displayed.
using ScanProgress = std::function<void(std::uint64_t, std::uint64_t, const std::string&)>;

struct ScanHooks {
    // Asked between walk entries, before every file and before every read;
    // true stops the scan. Empty: never cancelled.
    std::function<bool()> is_cancelled;
    ScanProgress progress;  // may be empty

    bool cancelled() const { return is_cancelled && is_cancelled(); }
    void report(std::uint64_t done, std::uint64_t total, const std::string& message) const {
        if (progress) progress(done, total, message);
    }
    static std::function<bool()> flag(const std::atomic<bool>& f) {
        return [&f] { return f.load(std::memory_order_relaxed); };
    }
};

// Adds one walked file unless its identity was seen; of two names of one file
// the first in path order stays, so the result does not depend on the order
// the file system lists folders in.
class FileCollector {
public:
    void add(FileRecord r);
    std::vector<FileRecord> take();

private:
    // Names of one file are merged in take(): one sort then, instead of a
    // hash-table insertion per walked file.
    std::vector<FileRecord> files_;
};

// The last component as text; empty when it is not valid UTF-8.
std::string file_name_text(const std::filesystem::path& p);

}  // namespace brenvo
