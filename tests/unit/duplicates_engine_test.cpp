#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sha256.h"
#include "support.h"
#include "system/duplicates.h"

namespace brenvo::dupes {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;
using ::testing::ElementsAre;

struct Report {
    std::uint64_t done, total;
    std::string message;
    bool operator==(const Report&) const = default;
};

class Recorder {
public:
    ScanHooks hooks() {
        ScanHooks h;
        h.progress = [this](std::uint64_t d, std::uint64_t t, const std::string& m) {
            reports.push_back({d, t, m});
        };
        return h;
    }
    std::vector<Report> reports;
};

// Paths of every group, in the engine's path order, as text relative to `root`.
std::vector<std::vector<std::string>> group_paths(const std::vector<DuplicateGroup>& groups,
                                                  const fs::path& root) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        out.emplace_back();
        for (const auto& p : g.paths) out.back().push_back(p.lexically_relative(root).string());
    }
    return out;
}

ScanOutcome scan(const std::vector<fs::path>& folders) {
    return find_duplicates(folders, ScanHooks{});
}

TEST(DuplicatePathOrder, ComparesComponentsByBytes) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    const Case cases[] = {
        {"/r/A/x.bin", "/r/A-B/y.bin", true},  // "A" is a leading part of "A-B"
        {"/r/A-B/y.bin", "/r/A/x.bin", false},
        {"/r/A/x.bin", "/r/AB/y.bin", true},
        {"/r/B/a", "/r/a/a", true},  // case-sensitive: 'B' < 'a'
        {"/r/a", "/r/a/b", true},    // a leading part comes first
        {"/r/a/b", "/r/a", false},
        {"/r/\xC3\xA9", "/r/z", false},  // bytes, unsigned
        {"/r//a", "/r/a", false},        // a doubled separator changes nothing
        {"/r/a", "/r//a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(path_order_less(c.a, c.b), c.less) << c.a << " vs " << c.b;
}

TEST(DuplicatePathText, FileNameIsEmptyWhenNotText) {
    EXPECT_EQ(file_name_text("/r/\xE7\x85\xA7.jpg"), "\xE7\x85\xA7.jpg");
    EXPECT_EQ(file_name_text("/r/bad\xFF.jpg"), "");
}

TEST(DuplicateHashing, DigestIsShaOfWholeContentThroughTheBuffer) {
    TempDir dir;
    // Spans several buffer fills and ends mid-buffer.
    std::string content(kHashBufferSize * 3 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
    write_file(dir / "big", content);
    std::vector<char> buffer(kHashBufferSize);
    Sha256 sha;
    std::string hex;
    ASSERT_EQ(hash_file(dir / "big", content.size(), buffer.data(), sha, ScanHooks{}, hex),
              HashStatus::Hashed);
    EXPECT_EQ(hex, sha256_hex_of(content));
    // A length that no longer matches the walk means the file changed meanwhile.
    EXPECT_EQ(hash_file(dir / "big", content.size() - 1, buffer.data(), sha, ScanHooks{}, hex),
              HashStatus::Skipped);
    EXPECT_EQ(hash_file(dir / "missing", 0, buffer.data(), sha, ScanHooks{}, hex), HashStatus::Skipped);
    // The reused computation starts fresh after a skipped file.
    ASSERT_EQ(hash_file(dir / "big", content.size(), buffer.data(), sha, ScanHooks{}, hex),
              HashStatus::Hashed);
    EXPECT_EQ(hex, sha256_hex_of(content));

    std::atomic<bool> cancel{true};
    EXPECT_EQ(hash_file(dir / "big", content.size(), buffer.data(), sha,
                        ScanHooks{ScanHooks::flag(cancel), {}}, hex),
              HashStatus::Cancelled);
}

TEST(DuplicateHashing, FifoAndLinkAreNeverRead) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    write_file(dir / "real", "x");
    fs::create_symlink(dir / "real", dir / "link");
    std::vector<char> buffer(kHashBufferSize);
    Sha256 sha;
    std::string hex;
    // Would block forever in open() or read() without a writer if it were read.
    EXPECT_EQ(hash_file(dir / "pipe", 0, buffer.data(), sha, ScanHooks{}, hex), HashStatus::Skipped);
    EXPECT_EQ(hash_file(dir / "link", 1, buffer.data(), sha, ScanHooks{}, hex), HashStatus::Skipped);
}

TEST(DuplicateScan, GroupsBySizeAscendingWithEmptyFilesFirst) {
    TempDir dir;
    const std::string kb(1024, 'k'), mb(1024 * 1024, 'm');
    write_file(dir / "z/mb1", mb);
    write_file(dir / "a/mb2", mb);
    write_file(dir / "kb2", kb);
    write_file(dir / "kb1", kb);
    write_file(dir / "e1", "");
    write_file(dir / "sub/e2", "");
    // Same length, different content: no group, even though the length is shared.
    write_file(dir / "d1", "abcd");
    write_file(dir / "d2", "abce");
    // Same length three times, two of them equal.
    write_file(dir / "t1", "same");
    write_file(dir / "t2", "diff");
    write_file(dir / "t3", "same");
    write_file(dir / "unique", "no other file has this length");

    const ScanOutcome out = scan({dir.path()});
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_THAT(group_paths(out.groups, dir.path()),
                ElementsAre(ElementsAre("e1", "sub/e2"), ElementsAre("t1", "t3"), ElementsAre("kb1", "kb2"),
                            ElementsAre("a/mb2", "z/mb1")));
    for (std::size_t i = 0; i < out.groups.size(); ++i) EXPECT_EQ(out.groups[i].number, i + 1);
    EXPECT_EQ(out.groups[0].size, 0u);
    EXPECT_EQ(out.groups[0].digest_hex, sha256_hex_of(""));
    EXPECT_EQ(out.groups[3].size, mb.size());
}

TEST(DuplicateScan, KeptFileFollowsPathOrderWhileListingFollowsByteOrder) {
    TempDir dir;
    write_file(dir / "A/x.bin", "payload");
    write_file(dir / "A-B/y.bin", "payload");
    const ScanOutcome out = scan({dir.path()});
    ASSERT_EQ(out.groups.size(), 1u);
    const auto& g = out.groups[0];
    EXPECT_THAT(group_paths(out.groups, dir.path()), ElementsAre(ElementsAre("A/x.bin", "A-B/y.bin")));
    // "A-B/y.bin" < "A/x.bin" as whole texts ('-' < '/'): listed first, yet A/x.bin is kept.
    EXPECT_THAT(listing_order(g), ElementsAre(1u, 0u));
}

TEST(DuplicateScan, EveryFileOnceAcrossOverlappingRootsLinksAndHardLinks) {
    TempDir dir;
    write_file(dir / "Data/Photos/p.jpg", "photo");
    write_file(dir / "Data/copy.jpg", "photo");
    fs::create_hard_link(dir / "Data/copy.jpg", dir / "Data/hardlink.jpg");
    fs::create_directory_symlink(dir / "Data/Photos", dir / "Data/linked");  // not followed below a root
    fs::create_directory_symlink(dir / "Data", dir / "via-link");

    Recorder rec;
    const ScanOutcome out =
        find_duplicates({dir / "Data", dir / "Data/Photos", dir / "via-link", dir / "Data/"}, rec.hooks());
    ASSERT_FALSE(out.error);
    // The hard link names the same file as copy.jpg: one file, the first name in path order.
    EXPECT_THAT(group_paths(out.groups, dir.path()),
                ElementsAre(ElementsAre("Data/Photos/p.jpg", "Data/copy.jpg")));
    // via-link and Data/ are the folder Data again: two roots, not four.
    EXPECT_EQ(rec.reports.front(), (Report{0, 2, "正在准备重复文件扫描..."}));
    EXPECT_EQ(rec.reports[1], (Report{0, 2, (dir / "Data").string()}));
}

TEST(DuplicateScan, FoldersDifferingOnlyInCaseAreBothScanned) {
    TempDir dir;
    write_file(dir / "Photos/a", "same");
    write_file(dir / "photos/b", "same");
    const ScanOutcome out = scan({dir / "Photos", dir / "photos"});
    EXPECT_THAT(group_paths(out.groups, dir.path()), ElementsAre(ElementsAre("Photos/a", "photos/b")));
}

TEST(DuplicateScan, FifoInAScannedFolderIsSkippedWithoutHanging) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe1").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe2").c_str(), 0600), 0);  // two "files" of length 0
    write_file(dir / "e", "");
    const ScanOutcome out = scan({dir.path()});
    ASSERT_FALSE(out.error);
    EXPECT_TRUE(out.groups.empty());
}

TEST(DuplicateScan, FilesThatCannotBeOpenedOrReadBelongToNoGroup) {
    TempDir dir;
    for (const char* n : {"a", "b", "c"}) write_file(dir / "three" / n, "333");
    for (const char* n : {"a", "b"}) write_file(dir / "two" / n, "22");
    set_hash_fault_for_testing([&](const fs::path& p) {
        if (p == dir / "three/b") return HashFault::OpenFails;  // held open exclusively
        if (p == dir / "two/a") return HashFault::ReadFails;
        return HashFault::None;
    });
    const ScanOutcome out = scan({dir.path()});
    set_hash_fault_for_testing({});
    EXPECT_THAT(group_paths(out.groups, dir.path()), ElementsAre(ElementsAre("three/a", "three/c")));
}

TEST(DuplicateScan, ProgressOfEveryPhase) {
    TempDir dir;
    write_file(dir / "r1/a", "1");
    write_file(dir / "r1/b", "1");
    write_file(dir / "r2/c", "22");
    Recorder rec;
    const ScanOutcome out = find_duplicates({dir / "r1", dir / "missing", dir / "r2"}, rec.hooks());
    ASSERT_EQ(out.groups.size(), 1u);
    const std::string r1 = (dir / "r1").string(), r2 = (dir / "r2").string();
    EXPECT_THAT(rec.reports,
                ElementsAre(Report{0, 2, "正在准备重复文件扫描..."}, Report{0, 2, r1}, Report{1, 2, r1},
                            Report{1, 2, r2}, Report{2, 2, r2}, Report{0, 2, "正在校验文件内容..."},
                            Report{1, 2, (dir / "r1/a").string()}, Report{2, 2, (dir / "r1/b").string()},
                            Report{2, 2, "正在汇总重复文件扫描结果..."}));
}

TEST(DuplicateScan, NoExistingRootAndCancellation) {
    TempDir dir;
    EXPECT_EQ(scan({dir / "gone", ""}).error, std::optional<std::string>(kNoRootText));
    write_file(dir / "f", "regular file, not a folder");
    EXPECT_EQ(scan({dir / "f"}).error, std::optional<std::string>(kNoRootText));

    for (const char* n : {"a", "b", "c"}) write_file(dir / "d" / n, "x");
    // Cancelled before the walk, and while hashing (from the progress of the first file).
    std::atomic<bool> cancel{true};
    EXPECT_EQ(find_duplicates({dir / "d"}, ScanHooks{ScanHooks::flag(cancel), {}}).error,
              std::optional<std::string>(kScanCancelledText));
    cancel = false;
    ScanHooks hooks{ScanHooks::flag(cancel),
                    [&](std::uint64_t done, std::uint64_t total, const std::string& m) {
                        if (m == (dir / "d/a").string()) cancel = true;
                    }};
    EXPECT_EQ(find_duplicates({dir / "d"}, hooks).error, std::optional<std::string>(kScanCancelledText));
}

}  // namespace
}  // namespace brenvo::dupes
