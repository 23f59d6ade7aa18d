#include "backend/files/duplicates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend/pages/clean_pages.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/quarantine.h"
#include "unit/files/duplicates_fixture.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::DuplicatesTest;
using test::make_entries;
using test::native_separators;
using test::write_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(DuplicatesTest, PagesOfThirtyTwoEntries) {
    struct Case {
        std::size_t entries;
        std::uint64_t pages;
    };
    for (const Case c : {Case{0, 0}, Case{32, 1}, Case{33, 2}, Case{70, 3}}) {
        set_entries(make_entries(c.entries, 1));
        EXPECT_EQ(duplicate_page_count(c.entries), c.pages);
        for (std::uint64_t i = 0; i < c.pages + 2; ++i) h.clean().fire_duplicate_next_page();
        EXPECT_EQ(h.state()->duplicate_page, c.pages == 0 ? 0 : c.pages - 1) << c.entries;
        for (std::uint64_t i = 0; i < c.pages + 2; ++i) h.clean().fire_duplicate_prev_page();
        EXPECT_EQ(h.state()->duplicate_page, 0u) << c.entries;
    }
    // Row r of page p is entry p * 32 + r.
    set_entries(make_entries(70, 1), 2);
    auto s = h.state();
    EXPECT_EQ(duplicate_entry_at(*s, 5)->group_number, 70u);  // index 69
    EXPECT_FALSE(duplicate_entry_at(*s, 6));
    EXPECT_FALSE(duplicate_entry_at(*s, -1));
}

TEST_F(DuplicatesTest, OnlyCopiesCanBeTicked) {
    set_entries(make_entries(3, 3));
    h.clean().fire_toggle_duplicate_file(0, true);  // kept
    EXPECT_THAT(h.state()->duplicate_selection, IsEmpty());
    h.clean().fire_toggle_duplicate_file(1, true);
    EXPECT_THAT(h.state()->duplicate_selection, ElementsAre(native_separators("/d/g1/f1")));
    h.clean().fire_select_all_duplicates(true);
    EXPECT_EQ(h.state()->duplicate_selection.size(), h.state()->duplicate_copy_count);
    EXPECT_EQ(h.state()->duplicate_copy_count, 6u);
    h.clean().fire_select_all_duplicates(false);
    EXPECT_THAT(h.state()->duplicate_selection, IsEmpty());
}

TEST_F(DuplicatesTest, TidyingAfterADeletion) {
    // Group 1 of two files, group 2 of three files, then 30 pairs.
    std::vector<DuplicateEntry> entries = make_entries(1, 2);
    for (auto& e : make_entries(2, 3))
        if (e.group_number == 2) entries.push_back(e);
    for (auto& e : make_entries(32, 2))
        if (e.group_number > 2) entries.push_back(e);
    set_entries(entries, 1);
    {
        auto s = h.state();
        ASSERT_EQ(s->duplicate_entries.size(), 65u);
        EXPECT_EQ(s->duplicate_group_count, 32u);
        s->duplicate_selection = {native_separators("/d/g2/f2"), native_separators("/d/g1/f1")};
        // Group 1 is dissolved, group 2 keeps its label with two files.
        remove_deleted_duplicates(*s, {native_separators("/d/g1/f1"), native_separators("/d/g2/f1")});
        EXPECT_EQ(s->duplicate_group_count, 31u);
        EXPECT_EQ(s->duplicate_entries.size(), 62u);
        EXPECT_EQ(s->duplicate_entries[0].group_label, "重复组 2");
        EXPECT_EQ(s->duplicate_entries[1].path, native_separators("/d/g2/f2"));
        EXPECT_THAT(s->duplicate_selection, ElementsAre(native_separators("/d/g2/f2")));
        EXPECT_EQ(s->duplicate_page, 1u);

        // Fewer entries than the first index of the page: back to the last page.
        SelectionKeys copies;
        for (const auto& e : s->duplicate_entries)
            if (e.group_number > 10) copies.insert(file_selection_key(e.path));
        remove_deleted_duplicates(*s, copies);
        EXPECT_EQ(s->duplicate_entries.size(), 18u);
        EXPECT_EQ(s->duplicate_page, 0u);
        remove_deleted_duplicates(*s, {native_separators("/d/g2/f1"), native_separators("/d/g2/f2")});
        SelectionKeys all;
        for (const auto& e : s->duplicate_entries) all.insert(file_selection_key(e.path));
        remove_deleted_duplicates(*s, all);
        EXPECT_THAT(s->duplicate_entries, IsEmpty());
        EXPECT_EQ(s->duplicate_group_count, 0u);
        EXPECT_EQ(s->duplicate_copy_count, 0u);
    }
}

TEST_F(DuplicatesTest, ScanListsGroupsThenDeletingCopiesLeavesEveryKeptFile) {
    write_file(home / "Data/A/x.bin", "payload");
    write_file(home / "Data/A-B/y.bin", "payload");
    write_file(home / "Data/e1", "");
    write_file(home / "Data/sub/e2", "");
    write_file(home / "Data/kb1", std::string(1024, 'k'));
    write_file(home / "Data/kb2", std::string(1024, 'k'));
    write_file(home / "Data/kb3", std::string(1024, 'k'));
    write_file(home / "Data/other", std::string(1024, 'o'));
    h.state()->scan_locations = {home / "Data", home / "missing"};
    h.clean().fire_scan_duplicates();
    {
        auto s = h.state();
        EXPECT_TRUE(s->scan_running);
        EXPECT_FALSE(s->duplicate_scope_shown);
        EXPECT_EQ(s->status_text, "正在扫描重复文件...");
    }
    h.settle();
    EXPECT_THAT(entry_lines(),
                ElementsAre(native_separators("1 keep Data/e1"), native_separators("1 copy Data/sub/e2"),
                            native_separators("2 copy Data/A-B/y.bin"),
                            native_separators("2 keep Data/A/x.bin"), native_separators("3 keep Data/kb1"),
                            native_separators("3 copy Data/kb2"), native_separators("3 copy Data/kb3")));
    {
        auto s = h.state();
        EXPECT_EQ(s->duplicate_entries[0].group_label, "重复组 1");
        EXPECT_EQ(s->duplicate_entries[0].file_name, "e1");
        EXPECT_EQ(s->duplicate_group_count, 3u);
        EXPECT_EQ(s->duplicate_copy_count, 4u);
        EXPECT_TRUE(s->duplicates_scanned);
        EXPECT_EQ(s->running_tasks, 0u);
        EXPECT_EQ(s->scan_status_text, "重复文件扫描完成");
        EXPECT_EQ(s->status_text, "已找到 3 组重复文件，4 个可清理副本，共 " + format_size(7 + 2048));
        EXPECT_EQ(s->log.front().message, s->status_text);
    }

    h.clean().fire_delete_selected_duplicates();
    EXPECT_EQ(h.state()->status_text, "没有选中的重复文件");
    EXPECT_EQ(h.pending_workers(), 0u);

    h.clean().fire_delete_duplicate_file(3);  // kept: nothing happens
    EXPECT_EQ(h.pending_workers(), 0u);
    h.clean().fire_select_all_duplicates(true);
    h.clean().fire_delete_selected_duplicates();
    EXPECT_EQ(h.state()->clean_status_text, "正在批量删除重复文件...");
    h.settle();

    for (const char* kept : {"Data/e1", "Data/A/x.bin", "Data/kb1", "Data/other"})
        EXPECT_TRUE(fs::exists(home / kept)) << kept;
    for (const char* gone : {"Data/sub/e2", "Data/A-B/y.bin", "Data/kb2", "Data/kb3"})
        EXPECT_FALSE(fs::exists(home / gone)) << gone;
    auto s = h.state();
    EXPECT_THAT(s->duplicate_entries, IsEmpty());
    EXPECT_THAT(s->duplicate_selection, IsEmpty());
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_THAT(s->status_text, ::testing::StartsWith(quarantine_summary(4, 0, {})));
}

TEST_F(DuplicatesTest, DeletingTheLastCopyDissolvesTheGroup) {
    write_file(home / "D/a", "same");
    write_file(home / "D/b", "same");
    h.state()->scan_locations = {home / "D"};
    h.clean().fire_scan_duplicates();
    h.settle();
    ASSERT_EQ(h.state()->duplicate_group_count, 1u);
    h.clean().fire_delete_duplicate_file(1);
    EXPECT_EQ(h.state()->clean_status_text, "正在删除重复文件...");
    h.settle();
    EXPECT_THAT(h.state()->duplicate_entries, IsEmpty());
    EXPECT_EQ(h.state()->duplicate_group_count, 0u);
    EXPECT_TRUE(fs::exists(home / "D/a"));
    EXPECT_FALSE(fs::exists(home / "D/b"));
}

TEST_F(DuplicatesTest, ASelectionOnSeveralPagesIsDeletedInFull) {
    // 35 pairs: 70 entries on three pages.
    for (int g = 0; g < 35; ++g) {
        const std::string content(static_cast<std::size_t>(g + 1), 'x');
        write_file(home / "D" / ("g" + std::to_string(100 + g)) / "a", content);
        write_file(home / "D" / ("g" + std::to_string(100 + g)) / "b", content);
    }
    scan({home / "D"});
    ASSERT_EQ(h.state()->duplicate_entries.size(), 70u);
    h.clean().fire_toggle_duplicate_file(1, true);  // page 0: the copy of group 1
    h.clean().fire_duplicate_next_page();
    h.clean().fire_toggle_duplicate_file(3, true);  // page 1, entry 35: the copy of group 18
    h.clean().fire_duplicate_next_page();
    h.clean().fire_toggle_duplicate_file(5, true);  // page 2, entry 69: the copy of group 35
    ASSERT_EQ(h.state()->duplicate_page, 2u);
    ASSERT_EQ(h.state()->duplicate_selection.size(), 3u);
    h.clean().fire_delete_selected_duplicates();
    h.settle();

    for (int g : {0, 17, 34}) {
        const fs::path dir = home / "D" / ("g" + std::to_string(100 + g));
        EXPECT_TRUE(fs::exists(dir / "a")) << g;
        EXPECT_FALSE(fs::exists(dir / "b")) << g;
    }
    EXPECT_TRUE(fs::exists(home / "D/g101/b"));
    auto s = h.state();
    EXPECT_THAT(s->status_text, ::testing::StartsWith(quarantine_summary(3, 0, {})));
    EXPECT_EQ(s->duplicate_entries.size(), 64u);  // three groups dissolved
    EXPECT_EQ(s->duplicate_group_count, 32u);
    EXPECT_THAT(s->duplicate_selection, IsEmpty());
    EXPECT_EQ(s->duplicate_page, 1u);  // page 2 is gone: the last page now
    for (const auto& e : s->duplicate_entries)
        EXPECT_TRUE(e.group_number != 1 && e.group_number != 18 && e.group_number != 35) << e.group_number;
}

#ifndef _WIN32
// A folder on the way to a copy is swapped for a link to a folder outside
// every searched one after the scan, also where that folder was searched in
// its own right besides the folder holding it: the copy is no longer where
// it was found, and nothing is moved.
TEST_F(DuplicatesTest, AFolderSwappedForALinkAfterTheScanMovesNothing) {
    const struct {
        std::vector<const char*> locations;
        const char* reason;  // after the swapped folder's path
        bool root;           // the swapped folder is a searched one
    } cases[] = {
        {{"D"}, " 已被替换为链接", false},
        {{"D", "D/sub"}, " 已被替换", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locations.size());
        test::TempDir case_dir;
        home = case_dir.path();
#ifndef _WIN32
        env.map_drive('C', home);
#endif
        folders.set(KnownFolder::LocalAppData, home / ".local/share");
        write_file(home / "D/a", "same");
        write_file(home / "D/sub/b", "same");
        write_file(home / "outside/b", "same");
        std::vector<fs::path> locations;
        for (const char* l : c.locations) locations.push_back(home / l);
        scan(locations);
        ASSERT_THAT(entry_lines(), ElementsAre("1 keep D/a", "1 copy D/sub/b"));

        fs::rename(home / "D/sub", home / "moved-away");
        fs::create_directory_symlink(home / "outside", home / "D/sub");
        h.clean().fire_delete_duplicate_file(1);
        h.settle();

        EXPECT_TRUE(fs::exists(home / "outside/b"));
        EXPECT_TRUE(fs::exists(home / "moved-away/b"));
        const std::string swapped = (home / "D/sub").string();
        auto s = h.state();
        EXPECT_EQ(s->status_text, "删除重复文件失败");
        EXPECT_EQ(s->log.front().message,
                  "删除重复文件失败：隔离失败 1 个，首个错误：" + (home / "D/sub/b").string() + "：" +
                      std::string(kMovedAwayText) + (c.root ? "扫描位置 " : "") + swapped + c.reason);
        EXPECT_EQ(s->duplicate_entries.size(), 2u);
    }
}
#endif

#ifndef _WIN32  // Wine names every file by a path of this system, so it keeps to this limit too
// A copy deeper than any path the system takes in one call is found like any
// other, and deleting it moves it into the quarantine from the folders on its
// way, with its whole path in the manifest.
TEST_F(DuplicatesTest, ACopyPastTheLongestPathIsFoundAndQuarantined) {
    write_file(home / "D/a", "same");
    const test::DeepFolder deep(home / "D/deep", 4200);
    deep.write("b", "same");
    const std::string deep_b = (deep.path() / "b").lexically_relative(home).string();
    scan({home / "D"});
    ASSERT_THAT(entry_lines(), ElementsAre("1 keep D/a", "1 copy " + deep_b));

    h.clean().fire_delete_duplicate_file(1);
    h.settle();
    EXPECT_FALSE(deep.has("b"));
    EXPECT_TRUE(fs::exists(home / "D/a"));
    auto s = h.state();
    EXPECT_THAT(s->status_text, ::testing::StartsWith("已隔离 1 个对象，失败 0 个；"));
    EXPECT_THAT(s->duplicate_entries, IsEmpty());
    std::vector<std::string> moved;
    std::string manifest;
    for (const auto& e : fs::recursive_directory_iterator(at(".local/share/brenvo/safety/quarantine"))) {
        if (e.path().filename() == "manifest.jsonl")
            manifest += test::read_file(e.path());
        else if (e.is_regular_file())
            moved.push_back(test::read_file(e.path()));
    }
    EXPECT_THAT(moved, ElementsAre("same"));
    EXPECT_NE(manifest.find("\"original_path\":\"" + (home / deep_b).string() + "\""), std::string::npos)
        << manifest.substr(0, 300);
}
#endif

// A deletion runs on what was ticked at the click: ticks changed while its
// worker moves files neither join nor leave it, and they are still there
// when its result has tidied the list. Two deletions at once each take out
// their own files, whichever list the state has when their result comes.
TEST_F(DuplicatesTest, DeletionsTakeTheTicksOfTheirClickAndKeepLaterOnes) {
    write_file(home / "D/one/a", "one");
    write_file(home / "D/one/b", "one");
    write_file(home / "D/one/c", "one");
    write_file(home / "D/two/a", "two-two");
    write_file(home / "D/two/b", "two-two");
    scan({home / "D"});
    ASSERT_EQ(entry_lines(), (std::vector<std::string>{
                                 native_separators("1 keep D/one/a"), native_separators("1 copy D/one/b"),
                                 native_separators("1 copy D/one/c"), native_separators("2 keep D/two/a"),
                                 native_separators("2 copy D/two/b")}));

    // Every copy ticked, one/c unticked: one/b and two/b go.
    h.clean().fire_select_all_duplicates(true);
    h.clean().fire_toggle_duplicate_file(2, false);
    h.clean().fire_delete_selected_duplicates();
    EXPECT_EQ(h.state()->clean_status_text, "正在批量删除重复文件...");
    h.clean().fire_toggle_duplicate_file(2, true);   // one/c, while the files move
    h.clean().fire_toggle_duplicate_file(4, false);  // two/b
    h.settle();
    EXPECT_FALSE(fs::exists(home / "D/one/b"));
    EXPECT_FALSE(fs::exists(home / "D/two/b"));
    EXPECT_TRUE(fs::exists(home / "D/one/c"));
    EXPECT_EQ(entry_lines(), (std::vector<std::string>{native_separators("1 keep D/one/a"),
                                                       native_separators("1 copy D/one/c")}));
    {
        auto s = h.state();
        EXPECT_THAT(s->duplicate_selection, ElementsAre(at("D/one/c").string()));
        EXPECT_EQ(s->duplicate_group_count, 1u);
        EXPECT_EQ(s->duplicate_copy_count, 1u);
        EXPECT_FALSE(s->clean_running);
        EXPECT_EQ(s->running_tasks, 0u);
    }
    EXPECT_EQ(h.clean().get_duplicate_selected_count(), 1);
    EXPECT_TRUE(h.clean().get_duplicate_all_selected());
    const auto& rows = h.clean().get_duplicate_entries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].selected);  // the kept file is never ticked
    EXPECT_TRUE(rows[1].selected);

    // Two deletions at once; the second result finds the first one's list.
    write_file(home / "E/a", "three");
    write_file(home / "E/b", "three");
    write_file(home / "E/c", "three");
    write_file(home / "E/d", "three");
    scan({home / "E"});
    h.clean().fire_delete_duplicate_file(1);  // E/b
    h.clean().fire_toggle_duplicate_file(3, true);
    h.clean().fire_delete_selected_duplicates();    // E/d
    h.clean().fire_toggle_duplicate_file(2, true);  // E/c, ticked meanwhile
    h.settle();
    EXPECT_FALSE(fs::exists(home / "E/b"));
    EXPECT_FALSE(fs::exists(home / "E/d"));
    EXPECT_EQ(entry_lines(),
              (std::vector<std::string>{native_separators("1 keep E/a"), native_separators("1 copy E/c")}));
    EXPECT_THAT(h.state()->duplicate_selection, ElementsAre(at("E/c").string()));
    EXPECT_EQ(h.state()->duplicate_copy_count, 1u);
}

TEST_F(DuplicatesTest, AFailedDeletionLeavesTheResultsAsTheyWere) {
    write_file(home / "D/a", "same");
    write_file(home / "D/b", "same");
    write_file(home / "D/c", "same");
    scan({home / "D"});
    const auto before = h.state()->duplicate_entries;
    brenvo::fs::FsFaults f;
    f.unreadable = {at("D/b").string()};
    brenvo::fs::set_fs_faults_for_testing(&f);
    h.clean().fire_toggle_duplicate_file(1, true);
    h.clean().fire_delete_duplicate_file(1);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "删除重复文件失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "删除重复文件失败：隔离失败 1 个，首个错误：" + at("D/b").string() +
                                          "：" + os_error_text(oserr::kAccessDenied));
    EXPECT_EQ(s->duplicate_entries, before);
    EXPECT_EQ(s->duplicate_selection.size(), 1u);
    EXPECT_FALSE(s->clean_running);
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_TRUE(fs::exists(home / "D/b"));
}

TEST_F(DuplicatesTest, OpenLocationOfAKeptRowOpensItsFolder) {
    write_file(home / "D/a", "same");
    write_file(home / "D/b", "same");
    h.state()->scan_locations = {home / "D"};
    h.clean().fire_scan_duplicates();
    h.settle();
    h.clean().fire_open_duplicate_location(0);
    h.settle();
    EXPECT_THAT(shell.files(), ElementsAre((home / "D").string()));
    EXPECT_EQ(h.state()->status_text, "已打开 a 的所在位置");
    // A file gone meanwhile: its path itself is handed over.
    fs::remove(home / "D/b");
    h.clean().fire_open_duplicate_location(1);
    h.settle();
    EXPECT_EQ(shell.files().back(), at("D/b").string());

    shell.answer = {5, 5};
#ifdef _WIN32
    fail_next_process_starts_for_testing(5);
#endif
    h.clean().fire_open_duplicate_location(0);
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->status_text, "打开位置失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "打开重复文件位置失败：" + os_error_text(5));
}

}  // namespace
}  // namespace brenvo
