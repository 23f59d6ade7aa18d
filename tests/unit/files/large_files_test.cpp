#include "backend/files/large_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/quarantine.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

// The size from which a file is listed, 100 MiB.
constexpr std::uint64_t kHundredMiB = 104'857'600;

namespace fs = std::filesystem;
using test::native_separators;
using test::RecordingShell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

void make_sized(const fs::path& p, std::uint64_t size) {
    test::write_file(p, "");
    fs::resize_file(p, size);  // sparse: no disk space needed
}

class LargeFilesTest : public test::BackendTest {
protected:
    void SetUp() override {
        folders.set(KnownFolder::Desktop, home / "Desktop");
        folders.set(KnownFolder::Downloads, home / "Downloads");
        folders.set(KnownFolder::Documents, home / "Documents");
        folders.set(KnownFolder::Videos, home / "Videos");
        folders.set(KnownFolder::Pictures, home / "Pictures");
        folders.set(KnownFolder::Music, home / "Music");  // never searched by this tool
        folders.set(KnownFolder::LocalAppData, at(".local/share"));
        set_known_folders_for_testing(&folders);
#ifndef _WIN32
        // The folder is the profile's drive, which holds every place scanned
        // (on Windows "C:" is the system's drive).
        env.map_drive('C', home);
#endif
        set_windows_environment_for_testing(&env);
        set_shell_for_testing(&shell);
        h.install_handlers();
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_shell_for_testing(nullptr);
        brenvo::fs::set_fs_faults_for_testing(nullptr);
    }
    void unreadable(std::initializer_list<fs::path> paths) {
        brenvo::fs::FsFaults f;
        for (const auto& p : paths) f.unreadable.insert(p.string());
        brenvo::fs::set_fs_faults_for_testing(&f);
    }
    fs::path at(const std::string& rel) const {
        return home / path_from_utf8(native_separators(rel));
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (const auto& f : h.state()->large_files) out.push_back(f.path.lexically_relative(home).string());
        return out;
    }
    void scan() {
        h.clean().fire_scan_large_files();
        h.settle();
    }
    fs::path quarantine_root() const {
        return at(".local/share/brenvo/safety/quarantine/user-file-delete");
    }

    test::TempDir tmp;
    fs::path home = tmp.path();
    WindowsEnvironment env;
    KnownFolderTable folders;
    RecordingShell shell;
};

// A known folder outside the profile's drives (here on this machine: on
// Windows every folder lies on a drive) is not searched: a WARN line says so.
TEST_F(LargeFilesTest, NoFolderOutsideTheProfilesDrivesIsSearched) {
    env.map_drive('C', home / "C");
    folders.set(KnownFolder::Desktop, home / "C" / "Desktop");
    folders.set(KnownFolder::Pictures, home / "real-home" / "Pictures");
    make_sized(home / "C/Desktop/inside.iso", kHundredMiB);
    make_sized(home / "real-home/Pictures/outside.iso", kHundredMiB);
    scan();
#ifdef _WIN32
    EXPECT_EQ(listed().size(), 2u);
#else
    EXPECT_EQ(listed(), std::vector<std::string>{native_separators("C/Desktop/inside.iso")});
    auto s = h.state();
    const auto warn =
        std::find_if(s->log.begin(), s->log.end(), [](const LogEntry& e) { return e.level == "WARN"; });
    ASSERT_NE(warn, s->log.end());
    EXPECT_EQ(warn->message, "已跳过大文件扫描位置：该位置 " + test::text(home / "real-home" / "Pictures") +
                                 " 不在 Windows 配置的磁盘中（C 盘：" + test::text(home / "C") + "）");
#endif
}

TEST_F(LargeFilesTest, ListsFilesFromTheThresholdUpLargestFirstEachFileOnce) {
    make_sized(home / "Desktop/exact.iso", kHundredMiB);
    make_sized(home / "Desktop/below.iso", kHundredMiB - 1);
    make_sized(home / "Downloads/B/y.iso", kHundredMiB + 5);
    make_sized(home / "Documents/A/x.iso", kHundredMiB + 5);
    make_sized(home / "Videos/deep/er/big.mkv", 3 * kHundredMiB);
    make_sized(home / "Music/song.flac", 2 * kHundredMiB);
    fs::create_directories(home / "Pictures");
    fs::create_hard_link(home / "Videos/deep/er/big.mkv", home / "Pictures/big-again.mkv");
    fs::create_directories(home / "outside");
    make_sized(home / "outside/hidden.bin", 2 * kHundredMiB);
#ifndef _WIN32
    // Links are not followed; Wine cannot make them, so there only the hard link is checked.
    fs::create_symlink(home / "outside/hidden.bin", home / "Desktop/link.bin");
    fs::create_directory_symlink(home / "outside", home / "Desktop/linked-folder");
#endif
    {
        auto s = h.state();
        s->large_file_selection = {"stale"};
    }
    scan();

    EXPECT_THAT(
        listed(),
        ElementsAre(native_separators("Pictures/big-again.mkv"), native_separators("Documents/A/x.iso"),
                    native_separators("Downloads/B/y.iso"), native_separators("Desktop/exact.iso")));
    auto s = h.state();
    EXPECT_EQ(s->large_files[0].name, "big-again.mkv");
    EXPECT_EQ(s->large_files[0].size, 3 * kHundredMiB);
    EXPECT_TRUE(s->large_files_scanned);
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->cleanup_tool, CleanupTool::LargeFiles);
    EXPECT_FLOAT_EQ(s->scan_progress, 1.0f);
    EXPECT_THAT(s->large_file_selection, IsEmpty());
    EXPECT_EQ(s->scan_status_text, "大文件扫描完成");
    const std::string expected = std::string("已找到 4 个大文件，共 600.00 MB");
    EXPECT_EQ(s->status_text, expected);
    ASSERT_FALSE(s->log.empty());
    EXPECT_EQ(s->log.front().level, "INFO");
    EXPECT_EQ(s->log.front().message, expected);
}

TEST_F(LargeFilesTest, NoFolderAtAllGivesAnEmptyList) {
    scan();
    auto s = h.state();
    EXPECT_THAT(s->large_files, IsEmpty());
    EXPECT_TRUE(s->large_files_scanned);
    EXPECT_EQ(s->status_text, "未发现超过 100 MB 的大文件");
}

TEST_F(LargeFilesTest, ScanProgressTexts) {
    std::uint64_t id;
    {
        auto s = h.state();
        s->scan_running = true;
        id = ++s->scan_request_id;
    }
    struct Case {
        std::uint64_t done, total;
        std::string text;
        float progress;
        std::string status;
    };
    const Case cases[] = {
        {0, 0, "正在准备扫描大文件...", 0.0f, "正在扫描大文件..."},
        {0, 5, "/home/u/Desktop", 0.0f, "正在扫描 /home/u/Desktop（1/5)"},
        {2, 5, "/home/u/Videos", 0.4f, "正在扫描 /home/u/Videos（3/5)"},
        {5, 5, "正在汇总大文件扫描结果...", 1.0f, "正在整理扫描结果..."},
    };
    for (const auto& c : cases) {
        auto s = h.state();
        apply_large_file_scan_progress(*s, *h.window, ProgressReport{id, c.done, c.total, c.text});
        EXPECT_EQ(s->scan_status_text, c.status);
        EXPECT_FLOAT_EQ(s->scan_progress, c.progress);
        EXPECT_EQ(s->cleanup_tool, CleanupTool::LargeFiles);
    }
    auto s = h.state();
    apply_large_file_scan_progress(*s, *h.window, ProgressReport{id - 1, 1, 5, "/old"});
    EXPECT_EQ(s->scan_status_text, "正在整理扫描结果...");  // an old run's report is dropped
}

TEST_F(LargeFilesTest, ScanIsRefusedWhileAScanOrADeletionRuns) {
    for (bool scanning : {true, false}) {
        {
            auto s = h.state();
            s->scan_running = scanning;
            s->clean_running = !scanning;
            s->status_text = "unchanged";
        }
        h.clean().fire_scan_large_files();
        EXPECT_EQ(h.pending_workers(), 0u);
        EXPECT_EQ(h.state()->status_text, "unchanged");
        EXPECT_EQ(h.state()->scan_request_id, 0u);
    }
}

TEST_F(LargeFilesTest, FailedScanKeepsTheOldListAndLogsTheError) {
    std::uint64_t id;
    {
        auto s = h.state();
        s->large_files = {LargeFileItem{"a", home / "a", kHundredMiB}};
        s->large_files_scanned = true;
        s->scan_running = true;
        s->running_tasks = 1;
        id = ++s->scan_request_id;
        apply_large_file_scan_result(*s, *h.window, id,
                                     LargeFileScanOutcome{{}, std::string("扫描已取消"), {}});
    }
    auto s = h.state();
    EXPECT_EQ(s->large_files.size(), 1u);
    EXPECT_FALSE(s->large_files_scanned);
    EXPECT_EQ(s->status_text, "大文件扫描失败");
    EXPECT_EQ(s->scan_status_text, "大文件扫描失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "大文件扫描失败：扫描已取消");
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(LargeFilesTest, TicksIgnoreRowsOutsideTheList) {
    {
        auto s = h.state();
        s->large_files = {LargeFileItem{"a", home / "a", 1}, LargeFileItem{"b", home / "b", 1}};
    }
    h.clean().fire_toggle_large_file(-1, true);
    h.clean().fire_toggle_large_file(2, true);
    EXPECT_THAT(h.state()->large_file_selection, IsEmpty());
    h.clean().fire_toggle_large_file(1, true);
    EXPECT_THAT(h.state()->large_file_selection, ElementsAre((home / "b").string()));
    h.clean().fire_select_all_large_files(true);
    EXPECT_EQ(h.state()->large_file_selection.size(), 2u);
    h.clean().fire_toggle_large_file(0, false);
    EXPECT_THAT(h.state()->large_file_selection, ElementsAre((home / "b").string()));
    h.clean().fire_select_all_large_files(false);
    EXPECT_THAT(h.state()->large_file_selection, IsEmpty());
}

TEST_F(LargeFilesTest, DeletingTheSelectionQuarantinesTheTickedFilesOnly) {
    make_sized(home / "Desktop/one.iso", kHundredMiB);
    make_sized(home / "Desktop/two.iso", kHundredMiB + 1);
    make_sized(home / "Desktop/keep.iso", kHundredMiB + 2);
    scan();
    h.clean().fire_delete_selected_large_files();
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(h.state()->status_text, "没有选中的大文件");
    EXPECT_EQ(h.state()->log.front().message, "没有选中的大文件");

    h.clean().fire_toggle_large_file(1, true);  // two.iso
    h.clean().fire_toggle_large_file(2, true);  // one.iso
    fs::remove(home / "Desktop/one.iso");       // removed outside the program meanwhile
    h.clean().fire_delete_selected_large_files();
    {
        auto s = h.state();
        EXPECT_TRUE(s->clean_running);
        EXPECT_EQ(s->clean_status_text, "正在批量删除大文件...");
        EXPECT_EQ(s->running_tasks, 1u);
    }
    h.settle();

    EXPECT_THAT(listed(), ElementsAre(native_separators("Desktop/keep.iso")));
    EXPECT_TRUE(fs::exists(home / "Desktop/keep.iso"));
    EXPECT_FALSE(fs::exists(home / "Desktop/two.iso"));
    ASSERT_TRUE(fs::is_directory(quarantine_root()));
    const fs::path batch = fs::directory_iterator(quarantine_root())->path();
    auto s = h.state();
    EXPECT_EQ(s->status_text, quarantine_summary(1, 0, batch));
    EXPECT_EQ(s->log.front().message, s->status_text);
    EXPECT_THAT(s->large_file_selection, IsEmpty());
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_FLOAT_EQ(s->clean_task_progress, 1.0f);
    EXPECT_EQ(s->clean_status_text, "正在删除：处理完成");
}

// Every file ticked in one step, then one unticked while they move: the
// deletion still takes what was ticked at the click, and the untick of a
// file that is gone leaves nothing ticked.
TEST_F(LargeFilesTest, ADeletionTakesTheTicksOfItsClick) {
    make_sized(home / "Desktop/one.iso", kHundredMiB);
    make_sized(home / "Desktop/two.iso", kHundredMiB + 1);
    make_sized(home / "Desktop/three.iso", kHundredMiB + 2);
    scan();
    h.clean().fire_select_all_large_files(true);
    EXPECT_EQ(h.clean().get_large_file_selected_count(), 3);
    h.clean().fire_toggle_large_file(1, false);
    h.clean().fire_delete_selected_large_files();
    h.clean().fire_toggle_large_file(0, false);  // while the files move
    h.clean().fire_toggle_large_file(1, true);
    h.settle();
    EXPECT_THAT(listed(), ElementsAre(native_separators("Desktop/two.iso")));
    EXPECT_TRUE(fs::exists(home / "Desktop/two.iso"));
    EXPECT_FALSE(fs::exists(home / "Desktop/one.iso"));
    EXPECT_FALSE(fs::exists(home / "Desktop/three.iso"));
    EXPECT_THAT(h.state()->large_file_selection, ElementsAre(at("Desktop/two.iso").string()));
    EXPECT_EQ(h.clean().get_large_file_selected_count(), 1);
    EXPECT_TRUE(h.clean().get_large_file_all_selected());
}

TEST_F(LargeFilesTest, SingleDeletionAndAQuarantineThatCannotBeCreated) {
    make_sized(home / "Downloads/a.bin", kHundredMiB);
    make_sized(home / "Downloads/b.bin", kHundredMiB);
    scan();
    // The data folder's place is taken by a file: no batch folder can be made.
    test::write_file(home / "blocked", "x");
    folders.set(KnownFolder::LocalAppData, home / "blocked");
    h.clean().fire_delete_large_file(0);
    h.settle();
    {
        auto s = h.state();
        EXPECT_EQ(s->status_text, "删除大文件失败");
        EXPECT_EQ(s->log.front().level, "ERROR");
        EXPECT_THAT(s->log.front().message, ::testing::StartsWith("删除大文件失败："));
        EXPECT_EQ(s->large_files.size(), 2u);
    }
    EXPECT_TRUE(fs::exists(home / "Downloads/a.bin"));

    folders.set(KnownFolder::LocalAppData, at(".local/share"));
    h.clean().fire_delete_large_file(5);  // no such row: nothing happens
    EXPECT_EQ(h.pending_workers(), 0u);
    h.clean().fire_delete_large_file(0);
    h.settle();
    EXPECT_THAT(listed(), ElementsAre(native_separators("Downloads/b.bin")));
    EXPECT_FALSE(fs::exists(home / "Downloads/a.bin"));
    EXPECT_THAT(h.state()->status_text, ::testing::StartsWith(quarantine_summary(1, 0, {})));
}

TEST_F(LargeFilesTest, DeletionsWhereFilesCannotBeMovedSayWhichFailedFirst) {
    make_sized(home / "Desktop/a.iso", kHundredMiB + 2);
    make_sized(home / "Desktop/b.iso", kHundredMiB + 1);
    make_sized(home / "Desktop/c.iso", kHundredMiB);
    scan();
    const std::string denied = os_error_text(oserr::kAccessDenied);

    // Nothing could be moved: the deletion fails and every row stays.
    unreadable({home / "Desktop/a.iso", home / "Desktop/b.iso"});
    h.clean().fire_select_all_large_files(true);
    h.clean().fire_toggle_large_file(2, false);  // c.iso
    h.clean().fire_delete_selected_large_files();
    h.settle();
    {
        auto s = h.state();
        EXPECT_EQ(s->status_text, "批量删除大文件失败");
        EXPECT_EQ(s->log.front().level, "ERROR");
        EXPECT_EQ(s->log.front().message, "批量删除大文件失败：隔离失败 2 个，首个错误：" +
                                              at("Desktop/a.iso").string() + "：" + denied);
        EXPECT_EQ(s->large_files.size(), 3u);
        EXPECT_EQ(s->large_file_selection.size(), 2u);
        EXPECT_FALSE(s->clean_running);
        EXPECT_EQ(s->running_tasks, 0u);
    }

    // One of two moved: a summary that names the first failure; both rows go.
    unreadable({home / "Desktop/b.iso"});
    h.clean().fire_delete_selected_large_files();
    h.settle();
    EXPECT_THAT(listed(), ElementsAre(native_separators("Desktop/c.iso")));
    const fs::path batch = [&] {
        fs::path newest;
        for (const auto& e : fs::directory_iterator(quarantine_root())) newest = std::max(newest, e.path());
        return newest;
    }();
    auto s = h.state();
    EXPECT_EQ(s->status_text, quarantine_summary(1, 1, batch) + "（首个：" + at("Desktop/b.iso").string() +
                                  "：" + denied + "）");
    EXPECT_EQ(s->log.front().level, "INFO");
    EXPECT_FALSE(fs::exists(home / "Desktop/a.iso"));
    EXPECT_TRUE(fs::exists(home / "Desktop/b.iso"));

    // The single form has its own failure texts.
    unreadable({home / "Desktop/c.iso"});
    h.clean().fire_delete_large_file(0);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "删除大文件失败");
    EXPECT_EQ(h.state()->log.front().message,
              "删除大文件失败：隔离失败 1 个，首个错误：" + at("Desktop/c.iso").string() + "：" + denied);
    EXPECT_THAT(listed(), ElementsAre(native_separators("Desktop/c.iso")));
}

// A full disk: no file's manifest line can be written, so none is moved, and
// the deletion fails naming the first file and why; every row stays.
TEST_F(LargeFilesTest, DeletionsOnAFullDiskMoveNothingAndSayWhy) {
    make_sized(home / "Desktop/a.iso", kHundredMiB + 1);
    make_sized(home / "Desktop/b.iso", kHundredMiB);
    scan();
    brenvo::fs::FsFaults f;
    f.appends_fail_after_bytes = 0;
    brenvo::fs::set_fs_faults_for_testing(&f);
    h.clean().fire_select_all_large_files(true);
    h.clean().fire_delete_selected_large_files();
    h.settle();
    brenvo::fs::set_fs_faults_for_testing(nullptr);
    auto s = h.state();
    EXPECT_EQ(s->status_text, "批量删除大文件失败");
    EXPECT_EQ(s->log.front().message, "批量删除大文件失败：隔离失败 2 个，首个错误：" +
                                          at("Desktop/a.iso").string() + "：隔离清单写入失败：" +
                                          os_error_text(oserr::kDiskFull));
    EXPECT_EQ(s->large_files.size(), 2u);
    EXPECT_TRUE(fs::exists(home / "Desktop/a.iso"));
    EXPECT_TRUE(fs::exists(home / "Desktop/b.iso"));
}

#ifndef _WIN32
// A folder on the way to a listed file, or the scanned folder itself, is
// swapped for a link to a folder outside every scanned one after the scan:
// the deletion finds the file no longer where it was found and moves nothing,
// neither the file that now answers to the listed path nor the original.
TEST_F(LargeFilesTest, AFolderSwappedForALinkAfterTheScanMovesNothing) {
    const struct {
        const char* swapped;  // below home
        const char* why;      // the reason's tail, after the swapped folder's path
        bool single;
    } cases[] = {
        {"Downloads/sub", " 已被替换为链接", true},
        {"Downloads/sub", " 已被替换为链接", false},
        {"Downloads/sub/deeper", " 已被替换为链接", true},
        {"Downloads", " 已被替换", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.swapped) + (c.single ? " single" : " selection"));
        test::TempDir case_dir;
        home = case_dir.path();
#ifndef _WIN32
        env.map_drive('C', home);
#endif
        for (auto f : {KnownFolder::Desktop, KnownFolder::Downloads, KnownFolder::Documents,
                       KnownFolder::Videos, KnownFolder::Pictures})
            folders.set(f, home / "none");
        folders.set(KnownFolder::Downloads, home / "Downloads");
        folders.set(KnownFolder::LocalAppData, at(".local/share"));
        const fs::path listed_file = home / "Downloads/sub/deeper/big.bin";
        make_sized(listed_file, kHundredMiB);
        // What the swapped folder's path leads to afterwards: a tree of the
        // same shape, so the listed path names an existing outside file.
        const fs::path outside = home / "outside";
        const fs::path tail = listed_file.lexically_relative(home / c.swapped);
        make_sized(outside / tail, kHundredMiB);
        scan();
        ASSERT_EQ(h.state()->large_files.size(), 1u);

        const fs::path swapped = home / c.swapped;
        fs::rename(swapped, home / "moved-away");
        fs::create_directory_symlink(outside, swapped);
        if (c.single) {
            h.clean().fire_delete_large_file(0);
        } else {
            h.clean().fire_select_all_large_files(true);
            h.clean().fire_delete_selected_large_files();
        }
        h.settle();

        EXPECT_TRUE(fs::exists(outside / tail));
        EXPECT_TRUE(fs::exists(home / "moved-away" / listed_file.lexically_relative(swapped)));
        const std::string reason = std::string(c.swapped) == "Downloads"
                                       ? std::string(kMovedAwayText) + "扫描位置 " + swapped.string() + c.why
                                       : std::string(kMovedAwayText) + swapped.string() + c.why;
        auto s = h.state();
        EXPECT_EQ(s->status_text, c.single ? "删除大文件失败" : "批量删除大文件失败");
        EXPECT_EQ(s->log.front().level, "ERROR");
        EXPECT_EQ(s->log.front().message,
                  std::string(c.single ? "删除大文件失败：" : "批量删除大文件失败：") +
                      "隔离失败 1 个，首个错误：" + listed_file.string() + "：" + reason);
        EXPECT_EQ(s->large_files.size(), 1u);
        std::size_t quarantined = 0;
        if (fs::exists(quarantine_root()))
            for (const auto& e : fs::recursive_directory_iterator(quarantine_root()))
                quarantined += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(quarantined, 0u);
    }
}

// The listed file itself replaced by a link: the link is what is moved, the
// file it leads to stays where it is.
TEST_F(LargeFilesTest, AListedFileSwappedForALinkMovesOnlyTheLink) {
    make_sized(home / "Downloads/big.bin", kHundredMiB);
    make_sized(home / "outside/big.bin", kHundredMiB);
    scan();
    ASSERT_EQ(listed(), std::vector<std::string>{"Downloads/big.bin"});
    fs::remove(home / "Downloads/big.bin");
    fs::create_symlink(home / "outside/big.bin", home / "Downloads/big.bin");
    h.clean().fire_delete_large_file(0);
    h.settle();
    EXPECT_TRUE(fs::exists(home / "outside/big.bin"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home / "Downloads/big.bin")));
    EXPECT_THAT(h.state()->status_text, ::testing::StartsWith(quarantine_summary(1, 0, {})));
    std::vector<fs::file_type> moved;
    for (const auto& e : fs::recursive_directory_iterator(quarantine_root()))
        if (e.path().filename() != "manifest.jsonl" && !e.is_directory())
            moved.push_back(e.symlink_status().type());
    EXPECT_EQ(moved, std::vector<fs::file_type>{fs::file_type::symlink});
}

// A scanned folder that already was a link when it was scanned, and a folder
// inside it that is one too: the user chose the first, the walk never entered
// the second. The file below the chosen link is deleted as usual.
TEST_F(LargeFilesTest, AScannedFolderThatIsALinkStillLeadsToItsFiles) {
    make_sized(home / "real-pictures/album/photo.raw", kHundredMiB);
    fs::create_directory_symlink(home / "real-pictures", home / "Pictures");
    scan();
    ASSERT_EQ(listed(), std::vector<std::string>{"Pictures/album/photo.raw"});
    h.clean().fire_delete_large_file(0);
    h.settle();
    EXPECT_FALSE(fs::exists(home / "real-pictures/album/photo.raw"));
    EXPECT_THAT(h.state()->status_text, ::testing::StartsWith(quarantine_summary(1, 0, {})));
    EXPECT_THAT(listed(), IsEmpty());
}
#else
// Wine shows a Unix link as a reparse point: on a merged-/usr system, Z:\bin
// is one. A file listed below it from the drive's root is not looked for
// through it, even where nothing stands at the end of the path.
TEST_F(LargeFilesTest, AReparsePointOnTheWayToAListedFileMovesNothing) {
    const DWORD attrs = ::GetFileAttributesW(L"Z:\\bin");
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no reparse point on the way here";
    const fs::path listed_file = L"Z:\\bin\\brenvo-listed-then-swapped.bin";
    {
        auto s = h.state();
        s->large_files = {LargeFileItem{"brenvo-listed-then-swapped.bin", listed_file, kHundredMiB}};
        const auto root = scan_root(L"Z:\\");
        ASSERT_TRUE(root);
        s->large_file_roots = {*root};
    }
    h.clean().fire_delete_large_file(0);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "删除大文件失败");
    EXPECT_EQ(s->log.front().message, "删除大文件失败：隔离失败 1 个，首个错误：" +
                                          path_to_utf8(listed_file) + "：" + std::string(kMovedAwayText) +
                                          "Z:\\bin 已被替换为链接");
}
#endif

TEST_F(LargeFilesTest, AWalkStopsAtTheNextEntryOnceCancelled) {
    for (int i = 0; i < 20; ++i) make_sized(home / "Desktop" / ("f" + std::to_string(i)), kHundredMiB);
    make_sized(home / "Downloads/late.iso", kHundredMiB);
    std::vector<std::string> reports;
    int asked = 0;
    ScanHooks hooks;
    // Cancelled while the walk is inside the first root, after a few entries.
    hooks.is_cancelled = [&] { return ++asked >= 5; };
    hooks.progress = [&](std::uint64_t d, std::uint64_t t, const std::string& m) {
        reports.push_back(std::to_string(d) + "/" + std::to_string(t) + " " + m);
    };
    const LargeFileScanOutcome out = find_large_files({home / "Desktop", home / "Downloads"}, hooks);
    EXPECT_EQ(out.error, std::optional<std::string>("扫描已取消"));
    EXPECT_THAT(out.items, IsEmpty());
    // Once before the root, then before each entry until the fifth answer
    // stopped the walk, and once after it: no further entry was read.
    EXPECT_EQ(asked, 6);
    EXPECT_THAT(reports, ElementsAre("0/2 正在准备扫描大文件...", "0/2 " + (home / "Desktop").string()));

    // Stopped from the window: "大文件扫描已取消" at once, the worker's late result dropped.
    {
        auto s = h.state();
        s->large_files = {LargeFileItem{"old", home / "old", kHundredMiB}};
    }
    h.clean().fire_scan_large_files();
    h.clean().fire_stop_scan();
    {
        auto s = h.state();
        EXPECT_FALSE(s->scan_running);
        EXPECT_EQ(s->status_text, "大文件扫描已取消");
        EXPECT_EQ(s->log.front().message, "用户取消了大文件扫描");
    }
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "大文件扫描已取消");
    EXPECT_EQ(s->large_files.size(), 1u);
    EXPECT_EQ(s->large_files[0].name, "old");
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_EQ(s->log.front().message, "用户取消了大文件扫描");
}

#ifndef _WIN32
// With this machine's shell: an opener that finds no program for the folder
// exits 3 at once, and the user is told so instead of "已定位并选中".
TEST_F(LargeFilesTest, OpenLocationReportsAnOpenerThatOpenedNothing) {
    make_sized(home / "Videos/系统镜像.iso", kHundredMiB);
    scan();
    const fs::path opener = home / "opener.sh";
    test::write_file(opener, "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    fs::permissions(opener, fs::perms::owner_all);
    set_desktop_opener_for_testing(opener.string());
    set_shell_for_testing(nullptr);
    h.clean().fire_open_large_file_location(0);
    h.settle();
    set_desktop_opener_for_testing("");
    auto s = h.state();
    EXPECT_EQ(s->status_text, "打开位置失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "打开大文件位置失败：没有可用的程序打开此位置");
}
#endif

// The opener is waited for until it has handed the folder over, so it runs
// on a worker: the window goes on meanwhile and hears the outcome after.
TEST_F(LargeFilesTest, OpenLocationWaitsForTheOpenerOnAWorkerNotOnTheWindow) {
    make_sized(home / "Videos/clip.mkv", kHundredMiB);
    scan();
    const std::string before = h.state()->status_text;
    h.clean().fire_open_large_file_location(0);
    EXPECT_TRUE(shell.opened().empty());
    EXPECT_EQ(h.state()->status_text, before);
    h.settle();
    EXPECT_THAT(shell.opened(), ElementsAre("open " + (home / "Videos").string()));
    EXPECT_EQ(h.state()->status_text, "已定位并选中 clip.mkv");
}

TEST_F(LargeFilesTest, OpenLocationOpensTheContainingFolderOrReportsAMissingFile) {
    make_sized(home / "Videos/clip.mkv", kHundredMiB);
    make_sized(home / "Videos/gone.mkv", kHundredMiB + 1);
    scan();
    fs::remove(home / "Videos/gone.mkv");
    h.clean().fire_open_large_file_location(1);  // clip.mkv
    h.settle();
    EXPECT_THAT(shell.opened(), ElementsAre("open " + (home / "Videos").string()));
    EXPECT_EQ(h.state()->status_text, "已定位并选中 clip.mkv");
    EXPECT_EQ(h.state()->log.front().level, "INFO");

    h.clean().fire_open_large_file_location(0);  // gone.mkv
    h.settle();
    EXPECT_EQ(shell.opened().size(), 1u);
    auto s = h.state();
    EXPECT_EQ(s->status_text, "打开位置失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "打开大文件位置失败：目标文件不存在或已被移动");
}

}  // namespace
}  // namespace brenvo
