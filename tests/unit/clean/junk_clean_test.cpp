#include <gtest/gtest.h>

#include "backend/clean/junk.h"
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/path_util.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/dir_walker.h"
#include "system/quarantine.h"
#include "unit/clean/junk_engine.h"

namespace brenvo {
namespace {

using test::JunkEngineTest;
using test::read_file;
using test::Report;
using test::TempDir;
using test::text;
using test::write_file;
#ifndef _WIN32
using test::in_private_mount_namespace;
#endif

TEST_F(JunkEngineTest, CleanMovesFilesKeepsLockedOnesAndSummarises) {
    auto a = tmp / "a";
    write_file(a / "one", "1");
    write_file(a / "sub" / "two", "22");
    write_file(a / "held" / "in-use", "333");
    write_file(a / "held" / "free", "4");
    write_file(tmp / "outside", "kept");
#ifndef _WIN32  // no FIFOs in a Windows folder, and links only with a privilege
    ASSERT_EQ(::mkfifo((a / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(tmp / "outside", a / "link");
#endif
    write_file(tmp / "single.db", "55555");
    fs::FsFaults f;
    f.locked = {text(a / "held" / "in-use")};
    fs::set_fs_faults_for_testing(&f);

    std::vector<JunkItem> targets = {
        {"A", a, 10, 4}, {"Gone", tmp / "gone", 1, 1}, {"Single", tmp / "single.db", 5, 1}};
#ifdef _WIN32
    const std::uint64_t total = 6, moved = 4, failed = 1;
#else
    const std::uint64_t total = 8, moved = 5, failed = 2;
#endif
    EXPECT_EQ(count_files_to_clean(targets), total);
    JunkCleanOutcome r = clean_junk_items(targets, recorder(), data_root);
    ASSERT_TRUE(r.ok()) << r.error;
    auto batch = data_root / "quarantine" / "junk-clean" / "20240501090000000";
    // The FIFO stays where it is and counts as not cleaned; the link to a
    // file is moved (the link, not the file).
    EXPECT_EQ(r.summary, quarantine_summary(moved, failed, batch));
    EXPECT_EQ(r.moved, moved);
    EXPECT_EQ(r.failed, failed);
    EXPECT_EQ(r.moved_bytes, 1u + 2u + 1u + 5u);

    EXPECT_TRUE(std::filesystem::is_directory(a));       // the target folder stays
    EXPECT_FALSE(std::filesystem::exists(a / "sub"));    // emptied sub-folder removed
    EXPECT_EQ(read_file(a / "held" / "in-use"), "333");  // locked file stays, and its folder
    EXPECT_FALSE(std::filesystem::exists(a / "held" / "free"));
#ifndef _WIN32
    EXPECT_TRUE(std::filesystem::exists(a / "pipe"));  // special files are left alone
    EXPECT_FALSE(std::filesystem::is_symlink(a / "link"));
#endif
    EXPECT_EQ(read_file(tmp / "outside"), "kept");
    EXPECT_FALSE(std::filesystem::exists(tmp / "single.db"));
    EXPECT_EQ(read_file(batch / quarantine_item_name(a / "sub" / "two")), "22");
    EXPECT_FALSE(std::filesystem::exists(batch / quarantine_item_name(a / "held" / "in-use")))
        << "no copy of the locked file";
    EXPECT_EQ(test::moved_manifest_lines(read_file(batch / "manifest.jsonl")).size(), moved);

    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[0], (Report{0, 0, "正在统计待清理文件..."}));
    EXPECT_EQ(reports[1], (Report{0, total, "准备清理 " + std::to_string(total) + " 个文件..."}));
    EXPECT_EQ(reports[2], (Report{1, total, "正在清理 A"}));
    EXPECT_EQ(reports.back(), (Report{total, total, "清理完成"}));
    EXPECT_EQ(reports[reports.size() - 2], (Report{total, total, "正在清理 Single"}));
}

// A full disk: no file's line can be written, so none moves, and the
// summary counts every one as failed. The emptied-folder rule still holds:
// a folder whose files stayed is kept.
TEST_F(JunkEngineTest, ACleanOnAFullDiskMovesNothingAndCountsEveryFileAsFailed) {
    const auto a = tmp / "a";
    write_file(a / "one", "1");
    write_file(a / "sub" / "two", "22");
    write_file(tmp / "single.db", "333");
    fs::FsFaults f;
    f.appends_fail_after_bytes = 0;
    fs::set_fs_faults_for_testing(&f);
    const JunkCleanOutcome r =
        clean_junk_items({{"A", a, 3, 2}, {"Single", tmp / "single.db", 3, 1}}, {}, data_root);
    fs::set_fs_faults_for_testing(nullptr);
    ASSERT_TRUE(r.ok()) << r.error;
    const auto batch = data_root / "quarantine" / "junk-clean" / "20240501090000000";
    EXPECT_EQ(r.summary, quarantine_summary(0, 3, batch));
    EXPECT_EQ(r.moved, 0u);
    EXPECT_EQ(r.failed, 3u);
    EXPECT_EQ(r.moved_bytes, 0u);
    EXPECT_EQ(read_file(a / "one"), "1");
    EXPECT_EQ(read_file(a / "sub" / "two"), "22");
    EXPECT_EQ(read_file(tmp / "single.db"), "333");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(batch))
        left.push_back(text(e.path().filename()));
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"manifest.jsonl"});
}

// Many files move in groups (here of at most 100 items, or of those in at
// most 3 folders), each file's line on the disk before it moves; emptied
// folders go once the files below them have moved, in whichever group. When
// the disk fills after a group's lines are written, that group's files move
// and count as moved (their lines are there), the rest fail: the summary
// says both, and every file in the batch folder has its line.
TEST_F(JunkEngineTest, ManyFilesMoveInGroupsAndADiskThatFillsMidwayIsCountedTruthfully) {
    set_quarantine_group_for_testing(100, 3);
    const auto a = tmp / "a";
    auto make_tree = [&] {
        for (int i = 0; i < 600; ++i)
            write_file(a / ("d" + std::to_string(i % 7)) / ("e" + std::to_string(i % 3)) /
                           ("f" + std::to_string(i) + ".tmp"),
                       "x");
    };
    const auto batch = data_root / "quarantine" / "junk-clean" / "20240501090000000";

    // Every move finds its own line in the manifest already.
    make_tree();
    std::uint64_t checked = 0;
    fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
        if (at != fs::FsStep::BeforeMove) return;
        ++checked;
        const std::string m = read_file(batch / "manifest.jsonl");
        const std::string line = "\"original_path\":" + nlohmann::json(std::string(path)).dump();
        ASSERT_NE(m.find(line), std::string::npos) << path;
    });
    JunkCleanOutcome r = clean_junk_items({{"A", a, 600, 600}}, {}, data_root);
    fs::set_fs_step_hook_for_testing(nullptr);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(checked, 600u);
    EXPECT_EQ(r.summary, quarantine_summary(600, 0, batch));
    EXPECT_TRUE(std::filesystem::is_empty(a)) << "emptied folders go after their files";
    const std::string manifest = read_file(batch / "manifest.jsonl");
    EXPECT_EQ(test::moved_manifest_lines(manifest).size(), 600u);

    // The first group's lines, as the run above wrote them: a disk with room
    // for exactly those fills once that group has moved.
    std::uint64_t first_group = 0;
    for (std::size_t at = 0, nl; (nl = manifest.find('\n', at)) != std::string::npos; at = nl + 1) {
        if (manifest.compare(nl - 19, 19, ",\"state\":\"pending\"}") != 0) break;
        first_group = nl + 1;
    }
    ASSERT_GT(first_group, 0u);
    const std::uint64_t group = std::count(manifest.begin(), manifest.begin() + first_group, '\n');
    ASSERT_LT(group, 600u);
    std::filesystem::remove_all(data_root);
    make_tree();
    fs::FsFaults f;
    f.appends_fail_after_bytes = first_group;
    fs::set_fs_faults_for_testing(&f);
    r = clean_junk_items({{"A", a, 600, 600}}, {}, data_root);
    fs::set_fs_faults_for_testing(nullptr);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.summary, quarantine_summary(group, 600 - group, batch));
    EXPECT_EQ(read_file(batch / "manifest.jsonl"), manifest.substr(0, first_group));
    std::uint64_t in_batch = 0, at_source = 0;
    for (const auto& e : std::filesystem::directory_iterator(batch)) {
        if (e.path().filename() == "manifest.jsonl") continue;
        ++in_batch;
        EXPECT_NE(manifest.find("\"quarantine_path\":" + nlohmann::json(text(e.path())).dump()),
                  std::string::npos);
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(a)) at_source += e.is_regular_file();
    EXPECT_EQ(in_batch, group);
    EXPECT_EQ(at_source, 600 - group);
}

// After the walk listed a sub-folder, another program renames it away and puts
// a link to a folder outside the location in its place. The clean goes on in
// the folder it listed and never takes a file through the link, whether the
// files are renamed or copied into the quarantine.
TEST_F(JunkEngineTest, CleanNeverReachesThroughASubFolderSwappedForALink) {
#ifdef _WIN32
    GTEST_SKIP() << "no folder is held open on Windows: an entry is named by its path there";
#endif
    for (int copy_path = 0; copy_path < 2; ++copy_path) {
        TempDir root;
        const auto a = root / "a", victim = root / "victim";
        for (const char* n : {"f1", "f2", "f3"}) {
            write_file(a / "sub" / n, std::string("junk ") + n);
            write_file(victim / n, std::string("keep ") + n);
        }
        fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
            if (at != fs::FsStep::BeforeMove || std::filesystem::exists(a / "sub.old")) return;
            if (path_from_utf8(path).parent_path() != a / "sub") return;
            std::filesystem::rename(a / "sub", a / "sub.old");
            std::filesystem::create_directory_symlink(victim, a / "sub");
        });
        fs::FsFaults f;
        if (copy_path) f.exdev_renames = 100;
        fs::set_fs_faults_for_testing(&f);

        JunkCleanOutcome r = clean_junk_items({{"A", a, 1, 3}}, {}, root / "data");
        fs::set_fs_step_hook_for_testing(nullptr);
        fs::set_fs_faults_for_testing(nullptr);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.moved, 3u) << copy_path;
        EXPECT_EQ(r.failed, 0u) << copy_path;
        ASSERT_TRUE(std::filesystem::exists(a / "sub.old")) << "the swap never happened";
        for (const char* n : {"f1", "f2", "f3"}) {
            EXPECT_EQ(read_file(victim / n), std::string("keep ") + n) << copy_path;
            EXPECT_FALSE(std::filesystem::exists(a / "sub.old" / n)) << copy_path;
        }
        const auto batch = root / "data" / "quarantine" / "junk-clean" / "20240501090000000";
        EXPECT_EQ(read_file(batch / quarantine_item_name(a / "sub" / "f2")), "junk f2") << copy_path;
        // The manifest names the place the walk found each file.
        const std::string manifest = read_file(batch / "manifest.jsonl");
        EXPECT_NE(manifest.find("\"original_path\":\"" + text(a / "sub" / "f3") + "\""), std::string::npos);
        EXPECT_EQ(manifest.find(text(victim)), std::string::npos);
    }
}

// Links in a junk folder: one to a file is moved itself, by a rename or, where
// that fails, as a copy of the file's bytes with only the link removed; the
// file it leads to stays as it was, and frees nothing. A link to a folder and
// a dangling link stay and count as failed, clean after clean.
TEST_F(JunkEngineTest, CleanMovesLinksToFilesNeverWhatTheyLeadTo) {
    const auto a = tmp / "a", outside = tmp / "outside";
    write_file(outside / "big.iso", std::string(4000, 'i'));
    write_file(outside / "folder" / "keep.txt", "keep");
    std::error_code ec;
    std::filesystem::create_directories(a);
    std::filesystem::create_symlink(outside / "big.iso", a / "to-file", ec);
    if (ec || !std::filesystem::is_symlink(a / "to-file"))
        GTEST_SKIP() << "this system makes no links to files here";
    std::filesystem::create_directory_symlink(outside / "folder", a / "to-folder");
    std::filesystem::create_symlink(outside / "gone", a / "dangling");
    write_file(a / "plain.tmp", "12");

    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "renamed");
        if (!std::filesystem::is_symlink(a / "to-file"))
            std::filesystem::create_symlink(outside / "big.iso", a / "to-file");
        write_file(a / "plain.tmp", "12");
        fs::FsFaults f;
        if (copy) f.exdev_renames = 100;
        fs::set_fs_faults_for_testing(&f);
        const JunkCleanOutcome r = clean_junk_items({{"A", a, 2, 1}}, {}, data_root / (copy ? "c" : "r"));
        fs::set_fs_faults_for_testing(nullptr);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.moved, 2u);
        EXPECT_EQ(r.failed, 2u);
        EXPECT_EQ(r.moved_bytes, 2u);  // the link's file stays: nothing of it is freed

        EXPECT_EQ(read_file(outside / "big.iso"), std::string(4000, 'i'));
        EXPECT_EQ(read_file(outside / "folder" / "keep.txt"), "keep");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(a / "to-file")));
        EXPECT_TRUE(std::filesystem::is_symlink(a / "to-folder"));
        EXPECT_TRUE(std::filesystem::is_symlink(a / "dangling"));
        const auto batch = data_root / (copy ? "c" : "r") / "quarantine" / "junk-clean" / "20240501090000000";
        const auto moved = batch / quarantine_item_name(a / "to-file");
        EXPECT_EQ(std::filesystem::is_symlink(moved), !copy);
        EXPECT_EQ(read_file(moved), std::string(4000, 'i'));
        // The manifest names the link and the size of its file.
        const std::string manifest = read_file(batch / "manifest.jsonl");
        EXPECT_NE(manifest.find("\"original_path\":\"" + text(a / "to-file") + "\""), std::string::npos);
        EXPECT_NE(manifest.find("\"bytes\":4000}"), std::string::npos);
        EXPECT_EQ(manifest.find(text(outside)), std::string::npos);
    }
}

// A folder mounted inside a junk folder (another file system, or a bind mount
// of a folder elsewhere, such as the user's documents) is none of its
// content: the scan does not measure it, the count does not count it, and
// the clean neither moves its files nor removes its folders. A location that
// is itself a mount is measured and cleaned as any folder.
TEST_F(JunkEngineTest, MountedFoldersBelowALocationAreNeverEntered) {
#ifdef _WIN32
    // A volume mounted on a folder is a mount-point reparse point: a link,
    // never entered, and (as a link to a folder) no file to move. Wine shows
    // a folder where Linux mounted another file system as one;
    // tests/wine/mount_point_test.sh mounts one in "usb" of a junk folder.
    const char* prepared = std::getenv("BRENVO_TEST_MOUNTED_JUNK");
    if (!prepared)
        GTEST_SKIP() << "needs a junk folder with a volume mounted in it: tests/wine/mount_point_test.sh";
    const std::filesystem::path a = path_from_utf8(std::string_view(prepared));
    ASSERT_EQ(fs::file_info(a / "usb", false).info.kind, fs::FileKind::Symlink)
        << "not shown as a mount point";
    ASSERT_EQ(read_file(a / "usb" / "file.bin"), "on the mounted volume");
    const JunkScanOutcome scan = scan_junk_locations({{"A", a}}, {}, nullptr);
    EXPECT_EQ(scan.items, (std::vector<JunkItem>{{"A", a, 8, 1}}));
    EXPECT_EQ(count_files_to_clean({{"A", a, 8, 1}}), 2u);  // the file and the mount point
    const JunkCleanOutcome clean = clean_junk_items({{"A", a, 8, 1}}, {}, data_root);
    EXPECT_EQ(clean.moved, 1u);
    EXPECT_EQ(clean.failed, 1u);
    EXPECT_FALSE(std::filesystem::exists(a / "own.tmp"));
    EXPECT_EQ(read_file(a / "usb" / "file.bin"), "on the mounted volume");
#else
    const auto a = tmp / "a", b = tmp / "b", docs = tmp / "outside" / "docs";
    write_file(a / "own.tmp", std::string(10, 'o'));
    write_file(a / "sub" / "x.tmp", std::string(20, 'x'));
    write_file(docs / "report.docx", std::string(1000, 'r'));
    write_file(docs / "sub" / "photo.jpg", std::string(2000, 'p'));
    std::filesystem::create_directories(a / "docs-mount");
    std::filesystem::create_directories(a / "usb");
    std::filesystem::create_directories(a / "sub" / "deep-mount");
    std::filesystem::create_directories(b);

    const std::string report = in_private_mount_namespace([&]() -> std::string {
        if (::mount(docs.c_str(), (a / "docs-mount").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(docs.c_str(), (a / "sub" / "deep-mount").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: no bind mount: ") + std::strerror(errno);
        if (::mount("none", (a / "usb").c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mount("none", b.c_str(), "tmpfs", 0, nullptr) != 0)
            return std::string("SKIP: no tmpfs mount: ") + std::strerror(errno);
        write_file(a / "usb" / "file.bin", std::string(3000, 'u'));
        write_file(b / "junk", std::string(5, 'j'));

        std::string r;
        const JunkScanOutcome scan = scan_junk_locations({{"A", a}, {"B", b}}, {}, nullptr);
        for (const JunkItem& i : scan.items)
            r += "scan " + i.category + " " + std::to_string(i.size) + " " + std::to_string(i.file_count) +
                 "\n";
        r += "count " + std::to_string(count_files_to_clean({{"A", a, 30, 2}})) + "\n";
        const JunkCleanOutcome clean = clean_junk_items({{"A", a, 30, 2}, {"B", b, 5, 1}}, {}, data_root);
        r += "clean " + std::to_string(clean.moved) + " moved " + std::to_string(clean.failed) + " failed\n";
        for (const auto& p :
             {docs / "report.docx", docs / "sub" / "photo.jpg", a / "usb" / "file.bin",
              a / "docs-mount" / "report.docx", a / "sub" / "deep-mount" / "sub" / "photo.jpg"})
            r += (std::filesystem::exists(p) ? "kept " : "gone ") + text(p) + "\n";
        for (const auto& p : {a / "own.tmp", a / "sub" / "x.tmp", b / "junk"})
            r += (std::filesystem::exists(p) ? "kept " : "gone ") + text(p) + "\n";
        return r;
    });
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report,
              "scan A 30 2\n"
              "scan B 5 1\n"
              "count 2\n"
              "clean 3 moved 0 failed\n"
              "kept " +
                  text(docs / "report.docx") +
                  "\n"
                  "kept " +
                  text(docs / "sub" / "photo.jpg") +
                  "\n"
                  "kept " +
                  text(a / "usb" / "file.bin") +
                  "\n"
                  "kept " +
                  text(a / "docs-mount" / "report.docx") +
                  "\n"
                  "kept " +
                  text(a / "sub" / "deep-mount" / "sub" / "photo.jpg") +
                  "\n"
                  "gone " +
                  text(a / "own.tmp") +
                  "\n"
                  "gone " +
                  text(a / "sub" / "x.tmp") +
                  "\n"
                  "gone " +
                  text(b / "junk") + "\n");
    // The mounts ended with their namespace; the folders they stood on stay.
    EXPECT_TRUE(std::filesystem::is_directory(a / "docs-mount"));
    EXPECT_TRUE(std::filesystem::is_directory(a / "sub" / "deep-mount"));
    EXPECT_EQ(read_file(docs / "report.docx"), std::string(1000, 'r'));
#endif
}

TEST_F(JunkEngineTest, CleanReportsAtMostAboutTwoHundredTimes) {
    for (int i = 0; i < 1000; ++i) write_file(tmp / "a" / std::to_string(i), "x");
    JunkCleanOutcome r = clean_junk_items({{"A", tmp / "a", 1000, 1000}}, recorder(), data_root);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.moved, 1000u);
    // first file, every fifth file, the end: 1 + 200 + the two opening and one closing reports
    EXPECT_EQ(reports.size(), 3u + 1u + 200u);
}

TEST_F(JunkEngineTest, CleanFailsWhenNoBatchFolderCanBeMade) {
    write_file(tmp / "a" / "x", "x");
    fs::FsFaults f;
    f.uncreatable = {text(data_root)};
    fs::set_fs_faults_for_testing(&f);
    JunkCleanOutcome r = clean_junk_items({{"A", tmp / "a", 1, 1}}, {}, data_root);
    EXPECT_EQ(r.error, os_error_text(oserr::kAccessDenied));
    EXPECT_TRUE(std::filesystem::exists(tmp / "a" / "x"));
}

}  // namespace
}  // namespace brenvo
