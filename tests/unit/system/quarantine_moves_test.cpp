#include <gtest/gtest.h>

#include "system/quarantine.h"
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <future>
#include <memory>
#include <string>

#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "unit/system/quarantine_fixture.h"

namespace brenvo {
namespace {

using namespace std::chrono;
using test::make_folder_link;
using test::names_in;
using test::P;
using test::QuarantineTest;
using test::read_file;
using test::TempDir;
using test::text;
using test::write_file;

TEST_F(QuarantineTest, AFifoSwappedInBeforeTheCopyIsRefusedWithoutBlocking) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs in a Windows folder";
#else
    // The file moved itself, and the file a moved link leads to (whose link stays).
    for (const bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "a link's file" : "the file");
        const TempDir dir;
        const auto file = dir / "target" / "f.bin", src = through_link ? dir / "src" / "link" : file;
        write_file(file, "data");
        if (through_link) {
            std::filesystem::create_directories(src.parent_path());
            std::filesystem::create_symlink(file, src);
        }
        install({.exdev_renames = 1});
        fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
            if (at != fs::FsStep::BeforeCopyOpen || path != src.string()) return;
            std::filesystem::remove(file);
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        });
        auto move = std::async(std::launch::async,
                               [&] { return quarantine_move_file(src, batch, kQuarantineKindJunkClean); });
        if (move.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            FAIL() << "the copy blocked on the FIFO";
        }
        QuarantineMoveResult r = move.get();
        fs::set_fs_step_hook_for_testing(nullptr);
        EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
        EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                               os_error_text(oserr::kAccessDenied));
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(std::filesystem::is_symlink(src), through_link);
        // No copy and no temporary; the item's line says it did not move.
        EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"});
        EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
    }
#endif
}

TEST_F(QuarantineTest, TakenNameGetsTheNextNumberAndTheEarlierFileStays) {
    auto src = tmp / "src" / "f.txt";
    write_file(src, "first");
    auto r1 = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    write_file(src, "second");
    auto r2 = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    write_file(src, "third");
    EXPECT_EQ(text(unique_quarantine_path(batch, src).filename()), quarantine_item_name(src) + "-2");
    // A file that appeared under the name after the check is not replaced either.
    write_file(batch / P(quarantine_item_name(src) + "-2"), "intruder");
    auto r3 = quarantine_move_file(src, batch, kQuarantineKindJunkClean);

    ASSERT_EQ(r2.status, QuarantineMoveStatus::Moved);
    EXPECT_EQ(text(r2.destination.filename()), quarantine_item_name(src) + "-1");
    EXPECT_EQ(text(r3.destination.filename()), quarantine_item_name(src) + "-3");
    EXPECT_EQ(read_file(r1.destination), "first");
    EXPECT_EQ(read_file(r2.destination), "second");
    EXPECT_EQ(read_file(batch / P(quarantine_item_name(src) + "-2")), "intruder");
    EXPECT_EQ(read_file(r3.destination), "third");
}

// Across volumes the file is copied: through a temporary file without a
// name, or where the file system has none, a named one; either way the copy
// is complete under its destination and nothing else is left, and a copy
// that fails leaves no partial file.
TEST_F(QuarantineTest, CrossVolumeMoveCopiesAndWritesTheManifest) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary" : "temporary without a name");
        const TempDir dir;
        const auto src = dir / "src" / "f.bin", into = dir / "batch";
        write_file(src, std::string(300000, 'z'));
        install({.exdev_renames = 1, .no_unnamed_temporaries = named});
        auto r = quarantine_move_file(src, into, kQuarantineKindUserFileDelete);
        ASSERT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
        EXPECT_FALSE(std::filesystem::exists(src));
        EXPECT_EQ(read_file(r.destination), std::string(300000, 'z'));
        const std::vector<std::string> moved = test::moved_manifest_lines(read_file(into / "manifest.jsonl"));
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_NE(moved[0].find("\"kind\":\"user-file-delete\",\"bytes\":300000}"), std::string::npos);
        std::vector<std::string> expected{"manifest.jsonl", text(r.destination.filename())};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(into), expected);

        write_file(src, std::string(100000, 'q'));
        install({.exdev_renames = 1, .copy_fails_after_bytes = 4096, .no_unnamed_temporaries = named});
        r = quarantine_move_file(src, into, kQuarantineKindJunkClean);
        EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
        EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                               os_error_text(oserr::kDiskFull));
        EXPECT_EQ(names_in(into), expected);
        EXPECT_EQ(test::moved_manifest_lines(read_file(into / "manifest.jsonl")).size(), 1u);
        EXPECT_EQ(read_file(src), std::string(100000, 'q'));
    }
}

TEST_F(QuarantineTest, FailedCopyLeavesNoPartialFileAndTheSourceIntact) {
    auto src = tmp / "src" / "f.bin";
    write_file(src, std::string(100000, 'q'));
    install({.exdev_renames = 1, .copy_fails_after_bytes = 4096});
    auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
    EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
    EXPECT_EQ(r.error, "隔离失败：" + os_error_text(oserr::kNotSameDevice) + "；复制兜底失败：" +
                           os_error_text(oserr::kDiskFull));
    EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"});
    EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
    EXPECT_EQ(read_file(src), std::string(100000, 'q'));
}

// A file that can be read but not removed (another program holds it) is
// copied by the fallback; the copy goes again, so clean after clean leaves
// nothing behind, and the item counts as failed each time.
TEST_F(QuarantineTest, LockedFileFailsAndLeavesNoCopyHoweverOftenItIsCleaned) {
    auto src = tmp / "src" / "in-use.db";
    write_file(src, std::string(100000, 'b'));
    install({.locked = {text(src)}});
    for (int clean = 0; clean < 5; ++clean) {
        auto r = quarantine_move_file(src, batch, kQuarantineKindJunkClean);
        EXPECT_EQ(r.status, QuarantineMoveStatus::Failed) << clean;
        EXPECT_EQ(r.error, os_error_text(oserr::kSharingViolation));
        EXPECT_EQ(quarantine_move_path(src, batch, kQuarantineKindJunkClean).error,
                  os_error_text(oserr::kSharingViolation));
    }
    EXPECT_EQ(read_file(src), std::string(100000, 'b'));
    EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"}) << "no copy";
    EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
}

TEST_F(QuarantineTest, VanishedSourcesAndNonFiles) {
    auto gone = quarantine_move_file(tmp / "gone", batch, kQuarantineKindJunkClean);
    EXPECT_EQ(gone.status, QuarantineMoveStatus::Skipped);
    EXPECT_EQ(quarantine_move_path(tmp / "gone", batch, kQuarantineKindJunkClean).moved, 0u);

    std::filesystem::create_directories(tmp / "dir");
    auto dir = quarantine_move_file(tmp / "dir", batch, kQuarantineKindJunkClean);
    EXPECT_EQ(dir.status, QuarantineMoveStatus::Failed);
    EXPECT_EQ(dir.error, "不是文件：" + text(tmp / "dir"));

#ifndef _WIN32  // no FIFOs in a Windows folder
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(quarantine_move_file(tmp / "fifo", batch, kQuarantineKindJunkClean).error,
              "不是文件：" + text(tmp / "fifo"));
#endif
    EXPECT_TRUE(names_in(batch).empty());
}

// A link is moved itself when it leads to a regular file (renamed, or where
// that fails its file's bytes copied and only the link removed); a link to
// anything else, or to nothing, is no file. What a link leads to is never
// moved, changed or removed.
TEST_F(QuarantineTest, ALinkToAFileMovesItselfAnyOtherLinkIsNoFile) {
    const auto src = tmp / "src", target = tmp / "target";
    write_file(target / "file.bin", "target bytes");
    std::filesystem::create_directories(src);
    std::error_code ec;
    std::filesystem::create_symlink(target / "file.bin", src / "probe", ec);
    if (ec || !std::filesystem::is_symlink(src / "probe"))
        GTEST_SKIP() << "this system makes no links to files here";
    std::filesystem::remove(src / "probe");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((target / "fifo").c_str(), 0600), 0);
#endif
    struct Case {
        const char* name;
        std::filesystem::path leads_to;
        bool folder;
        bool moves;
    } cases[] = {
        {"to-file", target / "file.bin", false, true},
        {"to-folder", target, true, false},
        {"dangling", target / "gone", false, false},
#ifndef _WIN32
        {"to-fifo", target / "fifo", false, false},
#endif
    };
    for (const bool copy : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (copy ? " copied" : " renamed"));
            const auto link = src / k.name;
            if (k.folder)
                std::filesystem::create_directory_symlink(k.leads_to, link);
            else
                std::filesystem::create_symlink(k.leads_to, link);
            if (copy) install({.exdev_renames = 1});
            // A FIFO that can block an open must not hold the move up.
            auto move = std::async(std::launch::async, [&] {
                return quarantine_move_file(link, batch, kQuarantineKindJunkClean);
            });
            ASSERT_EQ(move.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked";
            const QuarantineMoveResult r = move.get();
            fs::set_fs_faults_for_testing(nullptr);
            EXPECT_EQ(read_file(target / "file.bin"), "target bytes");
            if (!k.moves) {
                EXPECT_EQ(r.status, QuarantineMoveStatus::Failed);
                EXPECT_EQ(r.error, "不是文件：" + text(link));
                EXPECT_TRUE(std::filesystem::is_symlink(link));
                std::filesystem::remove(link);
                continue;
            }
            ASSERT_EQ(r.status, QuarantineMoveStatus::Moved) << r.error;
            EXPECT_TRUE(r.link);
            EXPECT_EQ(r.bytes, 12u);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
            EXPECT_EQ(std::filesystem::is_symlink(r.destination), !copy);
            EXPECT_EQ(read_file(r.destination), "target bytes");
        }
    }
    // Only the two moves have lines of moved items, with the file's size.
    const std::vector<std::string> moved = test::moved_manifest_lines(manifest());
    ASSERT_EQ(moved.size(), 2u);
    for (const std::string& m : moved) {
        EXPECT_NE(m.find("\"original_path\":\"" + text(src / "to-file") + "\""), std::string::npos);
        EXPECT_NE(m.find("\"bytes\":12}"), std::string::npos);
    }
}

TEST_F(QuarantineTest, FolderMovesWholeWithOneManifestLine) {
    auto dir = tmp / "residue";
    write_file(dir / "a", "1");
    write_file(dir / "sub" / "b", "22");
    write_file(dir / "sub" / "c", "333");
    // A link inside is moved with its folder, not counted or followed
    // (where the system makes one: Wine makes none).
    const bool linked = make_folder_link(tmp.path(), dir / "link");
#ifndef _WIN32
    ASSERT_TRUE(linked);
#endif
    auto r = quarantine_move_path(dir, batch, kQuarantineKindUninstallResidual);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.moved, 3u);
    EXPECT_FALSE(std::filesystem::exists(dir));
    auto dest = batch / quarantine_item_name(dir);
    EXPECT_EQ(read_file(dest / "sub" / "c"), "333");
    if (linked) {
        EXPECT_EQ(fs::file_info(dest / "link", false).info.kind, fs::FileKind::Symlink);
    }
    const std::vector<std::string> moved = test::moved_manifest_lines(manifest());
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NE(moved[0].find("\"kind\":\"uninstall-residual\",\"bytes\":0}"), std::string::npos);

    std::filesystem::create_directories(tmp / "empty");
    EXPECT_EQ(quarantine_move_path(tmp / "empty", batch, kQuarantineKindUninstallResidual).moved, 1u);
}

TEST_F(QuarantineTest, FolderIsKeptWhenItCannotBeRenamed) {
    auto dir = tmp / "residue";
    write_file(dir / "a", "1");
    install({.exdev_renames = 1});
    auto r = quarantine_move_path(dir, batch, kQuarantineKindUninstallResidual);
    EXPECT_EQ(r.error,
              "隔离目录失败：" + os_error_text(oserr::kNotSameDevice) + "；为避免误删，已保留原目录");
    EXPECT_EQ(read_file(dir / "a"), "1");
    EXPECT_EQ(names_in(batch), std::vector<std::string>{"manifest.jsonl"});
    EXPECT_TRUE(test::moved_manifest_lines(manifest()).empty());
}

}  // namespace
}  // namespace brenvo
