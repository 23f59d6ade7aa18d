#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <tlhelp32.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sha256.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "system/duplicate_scan.h"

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
        for (const auto& p : g.paths) out.back().push_back(p.lexically_relative(root).generic_string());
    }
    return out;
}

std::string text(const fs::path& p) {
    return path_to_utf8(p);
}

// A link; false where the system makes none (Wine).
bool make_link(const fs::path& target, const fs::path& link, bool folder) {
    std::error_code ec;
    if (folder)
        fs::create_directory_symlink(target, link, ec);
    else
        fs::create_symlink(target, link, ec);
#ifndef _WIN32
    EXPECT_FALSE(ec) << ec.message();
#endif
    return !ec;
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
    EXPECT_EQ(file_name_text(path_from_utf8(std::string_view("/r/\xE7\x85\xA7.jpg"))), "\xE7\x85\xA7.jpg");
#ifndef _WIN32  // a Windows name is UTF-16: no bytes that are not text can make one
    EXPECT_EQ(file_name_text("/r/bad\xFF.jpg"), "");
#endif
}

TEST(DuplicateHashing, FifoAndLinkInAFilesPlaceAreNeverRead) {
    // The walk saw regular files; by the time they are read a FIFO and a link
    // stand in their places.
    TempDir dir;
    for (const char* n : {"e1", "e2", "r1", "r2"}) write_file(dir / n, n[0] == 'e' ? "" : "x");
#ifndef _WIN32  // no FIFOs in a Windows folder
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
#endif
    if (!make_link(dir / "r1", dir / "link", false)) GTEST_SKIP() << "this system makes no links (Wine)";
    const auto t = [&](const char* n) { return text(dir / n); };
    // Would block forever in open() or read() without a writer if it were read.
    const std::vector<SizeBucket> candidates{{0, {t("e1"), t("e2"), t("pipe")}},
                                             {1, {t("link"), t("r1"), t("r2")}}};
    for (unsigned threads : {1u, 4u}) {
        const auto groups = hash_and_group(candidates, {dir.path()}, ScanHooks{}, threads);
        ASSERT_TRUE(groups);
        EXPECT_THAT(group_paths(*groups, dir.path()),
                    ElementsAre(ElementsAre("e1", "e2"), ElementsAre("r1", "r2")));
    }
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
    // Where the system makes links (Wine makes none): not followed below a
    // root, and a root reached through one is the folder it leads to.
    make_link(dir / "Data/Photos", dir / "Data/linked", true);
    make_link(dir / "Data", dir / "via-link", true);

    Recorder rec;
    const ScanOutcome out =
        find_duplicates({dir / "Data", dir / "Data/Photos", dir / "via-link", dir / "Data/"}, rec.hooks());
    ASSERT_FALSE(out.error);
    // The hard link names the same file as copy.jpg: one file, the first name in path order.
    EXPECT_THAT(group_paths(out.groups, dir.path()),
                ElementsAre(ElementsAre("Data/Photos/p.jpg", "Data/copy.jpg")));
    // via-link and Data/ are the folder Data again: two roots, not four.
    EXPECT_EQ(rec.reports.front(), (Report{0, 2, "正在准备重复文件扫描..."}));
    EXPECT_EQ(rec.reports[1], (Report{0, 2, text(dir / "Data")}));
}

TEST(DuplicateScan, FoldersDifferingOnlyInCaseAreBothScanned) {
#ifdef _WIN32
    GTEST_SKIP() << "names differing only in case name one folder on Windows";
#endif
    TempDir dir;
    write_file(dir / "Photos/a", "same");
    write_file(dir / "photos/b", "same");
    const ScanOutcome out = scan({dir / "Photos", dir / "photos"});
    EXPECT_THAT(group_paths(out.groups, dir.path()), ElementsAre(ElementsAre("Photos/a", "photos/b")));
}

TEST(DuplicateScan, FifoInAScannedFolderIsSkippedWithoutHanging) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs in a Windows folder";
#else
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe1").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe2").c_str(), 0600), 0);  // two "files" of length 0
    write_file(dir / "e", "");
    const ScanOutcome out = scan({dir.path()});
    ASSERT_FALSE(out.error);
    EXPECT_TRUE(out.groups.empty());
#endif
}

TEST(DuplicateScan, FilesThatCannotBeOpenedOrReadBelongToNoGroup) {
    TempDir dir;
    for (const char* n : {"a", "b", "c"}) write_file(dir / "three" / n, "333");
    for (const char* n : {"a", "b"}) write_file(dir / "two" / n, "22");
    set_hash_fault_for_testing([&](const fs::path& p, HashStep step, std::uint64_t) {
        if (p == dir / "three/b") return step == HashStep::Open;  // held open exclusively
        return p == dir / "two/a" && step == HashStep::Read;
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
    // One hashing thread: files are decided in path order.
    const ScanOutcome out = find_duplicates({dir / "r1", dir / "missing", dir / "r2"}, rec.hooks(), 1);
    ASSERT_EQ(out.groups.size(), 1u);
    const std::string r1 = text(dir / "r1"), r2 = text(dir / "r2");
    EXPECT_THAT(rec.reports,
                ElementsAre(Report{0, 2, "正在准备重复文件扫描..."}, Report{0, 2, r1}, Report{1, 2, r1},
                            Report{1, 2, r2}, Report{2, 2, r2}, Report{0, 2, "正在校验文件内容..."},
                            Report{1, 2, text(dir / "r1" / "a")}, Report{2, 2, text(dir / "r1" / "b")},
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
                        if (m == text(dir / "d" / "a")) cancel = true;
                    }};
    EXPECT_EQ(find_duplicates({dir / "d"}, hooks).error, std::optional<std::string>(kScanCancelledText));
}

// ---- The engine against the plain algorithm: every candidate read whole, one
// after another, through one buffer, on the calling thread, and grouped by
// length and SHA-256 digest.

constexpr std::size_t kBlock = kHashBufferSize;

// The fixtures are small; without this the pool would hash them on one thread.
struct EveryThreadWorks {
    EveryThreadWorks() { set_bytes_per_hash_thread_for_testing(1); }
    ~EveryThreadWorks() { set_bytes_per_hash_thread_for_testing(0); }
};

std::vector<DuplicateGroup> reference_groups(const std::vector<SizeBucket>& candidates,
                                             const HashFaultHook& fault) {
    std::vector<DuplicateGroup> groups;
    std::vector<char> buffer(kBlock);
    for (const auto& bucket : candidates) {
        std::vector<std::pair<std::string, DuplicateGroup>> local;  // by digest
        for (const auto& text : bucket.paths) {
            const fs::path p = path_from_utf8(text);
            if (fault && fault(p, HashStep::Open, 0)) continue;
            std::ifstream in(p, std::ios::binary);
            if (!in) continue;
            Sha256 sha;
            std::uint64_t offset = 0;
            bool ok = true;
            for (;;) {
                if (fault && fault(p, HashStep::Read, offset)) {
                    ok = false;
                    break;
                }
                in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                const std::streamsize got = in.gcount();
                if (in.bad()) ok = false;
                if (got <= 0 || in.bad()) break;
                sha.update(buffer.data(), static_cast<std::size_t>(got));
                offset += static_cast<std::uint64_t>(got);
            }
            if (!ok || offset != bucket.size) continue;
            const std::string hex = sha256_hex(sha.finish());
            auto it = std::find_if(local.begin(), local.end(), [&](const auto& g) { return g.first == hex; });
            if (it == local.end()) it = local.insert(local.end(), {hex, DuplicateGroup{0, bucket.size, {}}});
            it->second.paths.push_back(p);
        }
        for (auto& g : local)
            if (g.second.paths.size() >= 2) groups.push_back(std::move(g.second));
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& x, const auto& y) {
        return x.size != y.size ? x.size < y.size : path_order_less(x.paths.front(), y.paths.front());
    });
    for (std::size_t i = 0; i < groups.size(); ++i) groups[i].number = i + 1;
    return groups;
}

std::vector<SizeBucket> candidates_below(const fs::path& root) {
    auto files = collect_files(scan_roots({root}), ScanHooks{});
    return size_candidates(std::move(*files));
}

void expect_same_groups(const std::vector<DuplicateGroup>& got, const fs::path& got_root,
                        const std::vector<DuplicateGroup>& want, const fs::path& want_root) {
    ASSERT_EQ(got.size(), want.size());
    const auto got_paths = group_paths(got, got_root), want_paths = group_paths(want, want_root);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].number, want[i].number) << i;
        EXPECT_EQ(got[i].size, want[i].size) << i;
        EXPECT_EQ(got_paths[i], want_paths[i]) << i;
    }
}

class Bytes {
public:
    explicit Bytes(unsigned seed) : rng_(seed) {}
    std::string operator()(std::size_t n) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(rng_());
        return s;
    }
    unsigned next() { return rng_(); }

private:
    std::mt19937 rng_;
};

std::string flipped(std::string s, std::size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x5A);
    return s;
}

// Equal lengths differing in the first, a middle and the last byte, lengths
// on either side of one block, empty files, small files and one large bucket.
void write_mixed_tree(const fs::path& root) {
    Bytes bytes(7);
    const std::size_t len = 3 * kBlock + 100;
    const std::string base = bytes(len);
    for (const char* n : {"long/copy1", "long/copy2", "x/copy3"}) write_file(root / n, base);
    for (const char* n : {"long/first1", "long/first2"}) write_file(root / n, flipped(base, 0));
    std::string first_alone = base;
    first_alone[0] = static_cast<char>(first_alone[0] ^ 0x33);
    write_file(root / "long/first_alone", first_alone);
    for (const char* n : {"long/mid1", "long/mid2"}) write_file(root / n, flipped(base, kBlock + 5));
    write_file(root / "long/mid_alone", flipped(base, 2 * kBlock));
    for (const char* n : {"long/last1", "long/last2", "long/last3"})
        write_file(root / n, flipped(base, len - 1));
    for (std::size_t n : {kBlock - 1, kBlock, kBlock + 1, 2 * kBlock}) {
        const std::string c = bytes(n), tag = std::to_string(n);
        write_file(root / ("edge/" + tag + "_a"), c);
        write_file(root / ("edge/" + tag + "_b"), c);
        write_file(root / ("edge/" + tag + "_c"), flipped(c, n - 1));
    }
    for (const char* n : {"e1", "sub/e2", "sub/e3"}) write_file(root / n, "");
    for (int i = 0; i < 40; ++i) {
        const std::string c = bytes(bytes.next() % 300 + 1), tag = std::to_string(i);
        write_file(root / ("small/s" + tag + "a"), c);
        write_file(root / ("small/t" + tag + "b"), i % 3 == 0 ? flipped(c, c.size() / 2) : c);
    }
    // One length shared by many files with one first block: all of them go on
    // to the rest; some differ from the start and stop after it.
    const std::size_t huge_len = kBlock + 4096;
    const std::string huge = bytes(huge_len);
    for (int i = 0; i < 160; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "huge/h%03d", i);
        write_file(root / name, i % 16 == 15
                                    ? flipped(huge, 0).replace(1, 1, 1, static_cast<char>(i))
                                    : flipped(huge, huge_len - 1 - static_cast<std::size_t>(i % 30)));
    }
}

// Files that cannot be opened, fail their first read, fail mid-file or fail
// the read that would have found the end.
bool mixed_tree_fault(const fs::path& root, const fs::path& p, HashStep step, std::uint64_t offset) {
    const auto rel = p.lexically_relative(root).generic_string();
    if (step == HashStep::Open) return rel == "long/copy2" || rel == "huge/h005";
    if (rel == "long/mid2") return offset == kBlock;
    if (rel == "long/last2") return offset == 3 * kBlock + 100;
    if (rel == "huge/h007") return offset == kBlock;
    return offset == 0 && (rel == "edge/65537_a" || rel == "small/s3a" || rel == "e1");
}

TEST(DuplicateEngine, EqualsThePlainSequentialScanFieldByField) {
    EveryThreadWorks all_threads;
    TempDir dir;
    const fs::path root = dir / "tree";
    write_mixed_tree(root);
    const HashFaultHook fault = [&](const fs::path& p, HashStep step, std::uint64_t offset) {
        return mixed_tree_fault(root, p, step, offset);
    };
    const auto candidates = candidates_below(root);
    std::vector<std::string> candidate_texts;
    for (const auto& b : candidates)
        for (const auto& p : b.paths) candidate_texts.push_back(p);
    std::sort(candidate_texts.begin(), candidate_texts.end());
    const auto want = reference_groups(candidates, fault);
    ASSERT_GT(want.size(), 20u);  // the tree has groups of every kind

    set_hash_fault_for_testing(fault);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        Recorder rec;
        const auto got = hash_and_group(candidates, {root}, rec.hooks(), threads);
        ASSERT_TRUE(got);
        expect_same_groups(*got, root, want, root);
        // Every candidate once, counted 1..total, whatever thread decided it.
        ASSERT_EQ(rec.reports.size(), candidate_texts.size() + 1);
        EXPECT_EQ(rec.reports[0], (Report{0, candidate_texts.size(), "正在校验文件内容..."}));
        std::vector<std::string> reported;
        for (std::size_t k = 1; k < rec.reports.size(); ++k) {
            EXPECT_EQ(rec.reports[k].done, k);
            EXPECT_EQ(rec.reports[k].total, candidate_texts.size());
            reported.push_back(rec.reports[k].message);
        }
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, candidate_texts);
    }
    set_hash_fault_for_testing({});
}

#ifndef _WIN32
// Lowers the limit of open files for its lifetime.
class ScopedOpenFileLimit {
public:
    explicit ScopedOpenFileLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};
#endif

TEST(DuplicateEngine, FilesVanishingOrReplacedMidScan) {
    EveryThreadWorks all_threads;
    const std::size_t len = 2 * kBlock + 10;
    const std::string content = Bytes(3)(len);
    const auto write_tree = [&](const fs::path& root) {
        for (int i = 1; i <= 8; ++i) write_file(root / ("a" + std::to_string(i)), content);
        for (const char* n : {"during_first", "during_rest", "gone", "replaced"})
            write_file(root / n, content);
    };
    // Deleted before its first read, while its first block is read, while the
    // rest is read; replaced by another file with the same content.
    const auto fault_for = [&content](const fs::path& root) {
        return [root, &content](const fs::path& p, HashStep step, std::uint64_t offset) {
            const auto rel = p.lexically_relative(root).generic_string();
            std::error_code ec;
            if (rel == "gone" && step == HashStep::Open) fs::remove(p, ec);
            if (rel == "during_first" && step == HashStep::Read && offset == 0) fs::remove(p, ec);
            if (rel == "during_rest" && step == HashStep::Read && offset == kBlock) fs::remove(p, ec);
            if (rel == "replaced" && step == HashStep::Read && offset == 0) {
                write_file(root / "replaced.new", content);
                // Windows refuses to replace a file another handle holds
                // open: the file is then simply not replaced.
                fs::rename(root / "replaced.new", p, ec);
            }
            return false;
        };
    };
    TempDir dir;
    write_tree(dir / "ref");
    const auto want = reference_groups(candidates_below(dir / "ref"), fault_for(dir / "ref"));
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(want[0].paths.size(), 11u);  // only "gone" is missing

    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        const fs::path root = dir / ("t" + std::to_string(threads));
        write_tree(root);
        set_hash_fault_for_testing(fault_for(root));
        const ScanOutcome out = find_duplicates({root}, ScanHooks{}, threads);
        set_hash_fault_for_testing({});
        ASSERT_FALSE(out.error);
        expect_same_groups(out.groups, root, want, dir / "ref");
    }

#ifndef _WIN32  // a Windows process has no small limit of open files
    // With files too many to keep open, a file is opened again for the rest:
    // one deleted after its first block is gone then, and one replaced is
    // another file, whose content must not be continued from the first.
    const fs::path root = dir / "reopened";
    write_tree(root);
    {
        ScopedOpenFileLimit limit(32);  // keeps 8 open: a1..a8
        set_hash_fault_for_testing(fault_for(root));
        const ScanOutcome out = find_duplicates({root}, ScanHooks{}, 1);
        set_hash_fault_for_testing({});
        ASSERT_FALSE(out.error);
        EXPECT_THAT(group_paths(out.groups, root),
                    ElementsAre(ElementsAre("a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "during_rest")));
    }
#endif
}

#ifndef _WIN32  // Wine names every file by a path of this system, so it keeps to this limit too
// A file deeper than any path the system takes in one call is read from the
// folders the walk went through to reach it: it joins its copies beside the
// root and is told apart from a file of its length that differs at its end,
// also where it is opened again for the comparison (too many files to keep
// open), and from a root chosen inside another.
TEST(DuplicateScan, FilesPastTheLongestPathAreReadFromTheFoldersOnTheirWay) {
    EveryThreadWorks all_threads;
    const std::string content = Bytes(5)(2 * kBlock + 10);
    TempDir dir;
    const test::DeepFolder deep(dir / "deep", 4200);
    ASSERT_GT(deep.path().native().size(), 4096u);
    for (int i = 0; i < 10; ++i) deep.write("copy" + std::to_string(i), content);
    deep.write("other", flipped(content, content.size() - 1));
    write_file(dir / "near", content);
    // The deep folder's path written short, so that a failure stays readable.
    const std::string deep_rel = deep.path().lexically_relative(dir.path()).generic_string();
    const auto shortened = [&](std::vector<std::string> paths) {
        for (auto& p : paths)
            if (p.rfind(deep_rel + "/", 0) == 0) p = "<deep>" + p.substr(deep_rel.size());
        return paths;
    };
    std::vector<std::string> want;
    for (int i = 0; i < 10; ++i) want.push_back("<deep>/copy" + std::to_string(i));
    want.push_back("near");

    const struct {
        unsigned threads;
        rlim_t open_files;  // 0: as the process has it
        bool inner_root;
    } cases[] = {{1, 0, false}, {4, 0, false}, {1, 32, false}, {4, 32, false}, {1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.threads << " threads, limit " << c.open_files << ", inner root " << c.inner_root);
        std::optional<ScopedOpenFileLimit> limit;
        if (c.open_files != 0) limit.emplace(c.open_files);  // keeps 8 open: the rest is opened again
        std::vector<fs::path> folders{dir.path()};
        if (c.inner_root) folders.push_back(dir / "deep" / std::string(200, 'd'));
        const ScanOutcome out = find_duplicates(folders, ScanHooks{}, c.threads);
        limit.reset();
        ASSERT_FALSE(out.error) << *out.error;
        ASSERT_EQ(out.groups.size(), 1u);
        EXPECT_EQ(shortened(group_paths(out.groups, dir.path())[0]), want);
        EXPECT_EQ(out.groups[0].size, content.size());
    }
}
#endif

// Trees that a shortcut gets wrong, each with the groups it must give, read
// by one thread, by several and as many as the reads show to pay.
TEST(DuplicateEngine, ComparesWholeContentsWhereTheFirstBlockAgrees) {
    EveryThreadWorks all_threads;
    const std::size_t len = 3 * kBlock + 7;
    const std::string base = Bytes(11)(len);
    const auto with = [&](std::size_t at, char byte) {
        std::string s = base;
        s[at] = byte;
        return s;
    };
    // Longer than the engine compares in one go, so that files that agree
    // are compared again from where they stopped.
    const std::string longer = Bytes(12)(9 * 1024 * 1024 + 5);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> files;
        std::vector<std::vector<std::string>> groups;
        // Read faults, as mixed_tree_fault.
        std::function<bool(const std::string& rel, HashStep, std::uint64_t)> fault;
    };
    std::vector<Case> cases;
    cases.push_back({"only the first byte differs",
                     {{"a", with(0, 1)}, {"b", with(0, 2)}, {"c", with(0, 1)}},
                     {{"a", "c"}},
                     {}});
    {
        Case c{"only the last byte differs, in a large group of one first block", {}, {}, {}};
        static const char* const names[] = {"l00", "l01", "l02", "l03", "l04", "l05", "l06", "l07",
                                            "l08", "l09", "l10", "l11", "l12", "l13", "l14", "l15",
                                            "l16", "l17", "l18", "l19", "l20", "l21", "l22", "l23",
                                            "l24", "l25", "l26", "l27", "l28", "l29"};
        for (int i = 0; i < 30; ++i) c.files.push_back({names[i], with(len - 1, static_cast<char>(i % 7))});
        for (int g = 0; g < 7; ++g) {
            c.groups.emplace_back();
            for (int i = g; i < 30; i += 7) c.groups.back().push_back(names[i]);
        }
        cases.push_back(std::move(c));
    }
    cases.push_back({"differing at one read with different bytes",
                     {{"a", with(kBlock + 1, 1)},
                      {"b", with(kBlock + 1, 1)},
                      {"c", with(kBlock + 1, 2)},
                      {"d", with(kBlock + 1, 2)},
                      {"e", with(kBlock + 1, 3)},
                      {"f", with(2 * kBlock, 4)}},
                     {{"a", "b"}, {"c", "d"}},
                     {}});
    cases.push_back({"the file the others are compared with fails half-way",
                     {{"a", base}, {"b", base}, {"c", base}, {"d", with(len - 1, 9)}},
                     {{"b", "c"}},
                     [](const std::string& rel, HashStep step, std::uint64_t offset) {
                         return rel == "a" && step == HashStep::Read && offset == 2 * kBlock;
                     }});
    // Two are left where the one compared with fails: a pair is still a group.
    cases.push_back({"the file the others are compared with fails half-way, two agreeing left",
                     {{"a", base}, {"b", base}, {"c", base}},
                     {{"b", "c"}},
                     [](const std::string& rel, HashStep step, std::uint64_t offset) {
                         return rel == "a" && step == HashStep::Read && offset == 2 * kBlock;
                     }});
    cases.push_back({"agreeing in one go, differing in the next",
                     {{"a", longer}, {"b", longer}, {"c", flipped(longer, longer.size() - 1)}},
                     {{"a", "b"}},
                     {}});
    cases.push_back({"empty and one-byte files",
                     {{"e1", ""}, {"e2", ""}, {"x1", "x"}, {"x2", "x"}, {"y", "y"}},
                     {{"e1", "e2"}, {"x1", "x2"}},
                     {}});

    TempDir dir;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const fs::path root = dir / std::to_string(k);
        for (const auto& [name, content] : c.files) write_file(root / name, content);
        if (c.fault)
            set_hash_fault_for_testing([&](const fs::path& p, HashStep step, std::uint64_t offset) {
                return c.fault(p.lexically_relative(root).generic_string(), step, offset);
            });
        for (unsigned threads : {1u, 3u, 0u}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            const ScanOutcome out = find_duplicates({root}, ScanHooks{}, threads);
            ASSERT_FALSE(out.error);
            EXPECT_EQ(group_paths(out.groups, root), c.groups);
        }
        set_hash_fault_for_testing({});
    }
}

TEST(DuplicateEngine, AFileChangedBetweenItsFirstBlockAndTheComparisonIsNotItsOldSelf) {
    EveryThreadWorks all_threads;
    const std::size_t len = 2 * kBlock + 3;
    const std::string content = Bytes(13)(len);
    struct Case {
        const char* what;
        void (*change)(const fs::path& file);
    };
    const Case cases[] = {
        {"its first byte rewritten in place",
         [](const fs::path& f) {
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.put('\x7f');
         }},
        {"grown by a byte",
         [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << 'x'; }},
        {"cut short by a byte", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
    };
    TempDir dir;
    int k = 0;
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            const fs::path root = dir / std::to_string(k++);
            for (const char* n : {"a", "b", "c"}) write_file(root / n, content);
            // "b" changes just before its second read from the start, the
            // first being its first block's.
            int starts = 0;
            set_hash_fault_for_testing([&](const fs::path& p, HashStep step, std::uint64_t offset) {
                if (p.filename() == "b" && step == HashStep::Read && offset == 0 && ++starts == 2)
                    c.change(p);
                return false;
            });
            const ScanOutcome out = find_duplicates({root}, ScanHooks{}, threads);
            set_hash_fault_for_testing({});
            ASSERT_FALSE(out.error);
            EXPECT_EQ(starts, 2);
            EXPECT_THAT(group_paths(out.groups, root), ElementsAre(ElementsAre("a", "c")));
        }
    }
}

// The threads of this process that are still running. A thread that has been
// joined may still be listed for a moment (the system takes it off its lists
// after it has woken the join), so only threads not yet ending are counted:
// what the scan promises is that none of its threads runs on after the call.
std::size_t live_thread_count() {
    std::size_t n = 0;
#ifdef _WIN32
    const HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) throw std::runtime_error("no thread snapshot");
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    for (BOOL more = ::Thread32First(snap, &t); more; more = ::Thread32Next(snap, &t)) {
        if (t.th32OwnerProcessID != ::GetCurrentProcessId()) continue;
        // One that ended and is gone meanwhile cannot be opened.
        const HANDLE h = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, t.th32ThreadID);
        if (h == nullptr) continue;
        DWORD code = 0;
        if (::GetExitCodeThread(h, &code) && code == STILL_ACTIVE) ++n;
        ::CloseHandle(h);
    }
    ::CloseHandle(snap);
#else
    // The flags word (the ninth field of stat) has PF_EXITING (4) from the
    // start of a thread's exit, before it wakes the join; a thread gone
    // between the listing and the read has no stat left to read.
    constexpr unsigned long kExiting = 0x4;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(e.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        const std::size_t name_end = stat.rfind(')');  // the name may hold spaces and brackets
        if (name_end == std::string::npos) continue;
        std::istringstream fields(stat.substr(name_end + 1));
        std::string skip;
        unsigned long flags = 0;
        for (int field = 3; field < 9; ++field) fields >> skip;  // state .. tpgid
        if (!(fields >> flags)) throw std::runtime_error("unreadable " + e.path().string());
        if (!(flags & kExiting)) ++n;
    }
#endif
    return n;
}

TEST(DuplicateEngine, CancelInEitherPassStopsEveryThreadWithinOneRead) {
    EveryThreadWorks all_threads;
    TempDir dir;
    const std::string content = Bytes(5)(2 * kBlock + 1);
    for (int i = 0; i < 24; ++i) write_file(dir / "c" / ("f" + std::to_string(i)), content);
    constexpr unsigned kThreads = 4;
    struct Case {
        const char* pass;
        std::uint64_t offset;  // reads at this offset happen in that pass only
    };
    for (const Case c : {Case{"first blocks", 0}, Case{"rest", kBlock}}) {
        SCOPED_TRACE(c.pass);
        std::atomic<bool> cancel{false};
        int seen = 0, reads_after_cancel = 0;  // the hook is asked one call at a time
        set_hash_fault_for_testing([&](const fs::path&, HashStep step, std::uint64_t offset) {
            if (step != HashStep::Read) return false;
            if (cancel)
                ++reads_after_cancel;
            else if (offset == c.offset && ++seen == 5)
                cancel = true;
            return false;
        });
        const std::size_t before = live_thread_count();
        const ScanOutcome out =
            find_duplicates({dir / "c"}, ScanHooks{ScanHooks::flag(cancel), {}}, kThreads);
        set_hash_fault_for_testing({});
        EXPECT_EQ(out.error, std::optional<std::string>(kScanCancelledText));
        EXPECT_TRUE(out.groups.empty());
        // Only reads already past their check when the flag went up.
        EXPECT_LE(reads_after_cancel, static_cast<int>(kThreads) - 1);
        EXPECT_EQ(live_thread_count(), before);
    }
}

TEST(DuplicateEngine, AThrowingReportEndsTheScanAfterEveryThreadStopped) {
    EveryThreadWorks all_threads;
    TempDir dir;
    const std::string content = Bytes(6)(2 * kBlock + 1);
    for (int i = 0; i < 24; ++i) write_file(dir / "c" / ("f" + std::to_string(i)), content);
    const std::size_t before = live_thread_count();
    ScanHooks hooks;
    hooks.progress = [&](std::uint64_t done, std::uint64_t, const std::string& m) {
        if (path_from_utf8(m).parent_path().filename() == "c" && done == 3)
            throw std::runtime_error("report failed");
    };
    // The scan worker turns the exception into a failure; the slots the other
    // threads were hashing into must outlive them.
    EXPECT_THROW(find_duplicates({dir / "c"}, hooks, 4), std::runtime_error);
    EXPECT_EQ(live_thread_count(), before);
}

}  // namespace
}  // namespace brenvo::dupes
