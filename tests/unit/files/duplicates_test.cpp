#include "backend/files/duplicates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/frame/handlers.h"
#include "backend/pages/clean_pages.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "support.h"
#include "system/quarantine.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;
using test::native_separators;
using test::RecordingShell;
using test::write_file;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ScriptedPicker : public FolderPicker {
public:
    FolderPickOutcome pick(const std::string& description) override {
        descriptions.push_back(description);
        return next;
    }
    FolderPickOutcome next;
    std::vector<std::string> descriptions;
};

// `groups` groups of `size` files each (the first one kept), numbered 1...
std::vector<DuplicateEntry> make_entries(std::size_t groups, std::size_t size) {
    std::vector<DuplicateEntry> out;
    for (std::size_t g = 1; g <= groups; ++g)
        for (std::size_t i = 0; i < size; ++i) {
            const std::string name = "f" + std::to_string(i);
            out.push_back(DuplicateEntry{"重复组 " + std::to_string(g), name,
                                         path_from_utf8(native_separators("/d/g" + std::to_string(g))) / name,
                                         g, 10, i == 0});
        }
    return out;
}

class DuplicatesTest : public test::BackendTest {
protected:
    void SetUp() override {
        folders.set(KnownFolder::LocalAppData, home / ".local/share");
        set_known_folders_for_testing(&folders);
#ifndef _WIN32
        // The folder is the profile's drive, which holds every place scanned
        // (on Windows "C:" is the system's drive).
        env.map_drive('C', home);
#endif
        set_windows_environment_for_testing(&env);
        set_shell_for_testing(&shell);
#ifdef _WIN32
        // Windows starts Explorer itself where this machine's shell opens.
        register_program_standin("explorer", [this](const std::vector<std::string>& args) {
            shell.calls.push_back({"", args.size() == 1 ? args.front() : "unexpected arguments"});
            return ProcessResult{};
        });
#endif
        set_folder_picker_for_testing(&picker);
        h.install_handlers();
    }
    void TearDown() override {
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
        set_shell_for_testing(nullptr);
        unregister_program_standin("explorer");
        set_folder_picker_for_testing(nullptr);
        brenvo::fs::set_fs_faults_for_testing(nullptr);
    }
    void scan(std::vector<fs::path> folders) {
        h.state()->scan_locations = std::move(folders);
        h.clean().fire_scan_duplicates();
        h.settle();
    }
    void set_entries(std::vector<DuplicateEntry> entries, std::uint64_t page = 0) {
        auto s = h.state();
        s->duplicate_entries = std::move(entries);
        s->duplicates_scanned = true;
        s->duplicate_page = page;
        recount_duplicates(*s);
    }
    fs::path at(const std::string& rel) const {
        return home / path_from_utf8(native_separators(rel));
    }
    std::vector<std::string> entry_lines() {
        std::vector<std::string> out;
        for (const auto& e : h.state()->duplicate_entries)
            out.push_back(std::to_string(e.group_number) + (e.keep ? " keep " : " copy ") +
                          e.path.path().lexically_relative(home).string());
        return out;
    }

    test::TempDir tmp;
    fs::path home = tmp.path();
    WindowsEnvironment env;
    KnownFolderTable folders;
    RecordingShell shell;
    ScriptedPicker picker;
};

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

TEST_F(DuplicatesTest, AFailedScanReturnsToTheScopeViewWithNoResults) {
    write_file(home / "D/a", "same");
    write_file(home / "D/b", "same");
    set_entries(make_entries(2, 2), 0);
    h.state()->duplicate_selection = {native_separators("/d/g1/f1")};
    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    scan({home / "D"});
    auto s = h.state();
    EXPECT_EQ(s->status_text, "重复文件扫描失败");
    EXPECT_EQ(s->scan_status_text, "重复文件扫描失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "重复文件扫描失败：" + h.thread_error);
    EXPECT_THAT(s->duplicate_entries, IsEmpty());
    EXPECT_FALSE(s->duplicates_scanned);
    EXPECT_TRUE(s->duplicate_scope_shown);
    EXPECT_EQ(s->duplicate_group_count, 0u);
    EXPECT_EQ(s->duplicate_copy_count, 0u);
    EXPECT_EQ(s->duplicate_page, 0u);
    EXPECT_FLOAT_EQ(s->scan_progress, 0.0f);
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(DuplicatesTest, NoExistingFolderKeepsTheScopeView) {
    h.state()->scan_locations = {home / "gone"};
    h.state()->duplicate_scope_shown = false;
    h.clean().fire_scan_duplicates();
    EXPECT_EQ(h.pending_workers(), 0u);
    auto s = h.state();
    EXPECT_EQ(s->status_text, "请至少选择一个有效的扫描位置");
    EXPECT_TRUE(s->duplicate_scope_shown);
    EXPECT_EQ(s->cleanup_tool, CleanupTool::Duplicates);
    EXPECT_FALSE(s->scan_running);
}

// The scope view's notice says why the last action did nothing, and goes
// once the list changes or a scan starts.
TEST_F(DuplicatesTest, TheScopeNoticeSaysWhyNothingHappened) {
    fs::create_directories(home / "Data");
    folders.set(KnownFolder::Desktop, home / "Data");
    using K = FolderPickOutcome::Kind;
    const auto pick = [&](FolderPickOutcome outcome) {
        return [this, outcome] {
            picker.next = outcome;
            h.clean().fire_pick_duplicate_folder();
            h.settle();
        };
    };
    const auto scan_in = [&](std::vector<fs::path> where) {
        return [this, where] {
            h.state()->scan_locations = where;
            h.clean().fire_scan_duplicates();
        };
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string notice;
    };
    const Step steps[] = {
        {"start with no folder left", scan_in({home / "gone"}), "请至少选择一个有效的扫描位置"},
        {"a new folder", pick({K::Chosen, (home / "Data").string()}), ""},
        {"the same folder again", pick({K::Chosen, (home / "Data/").string()}), "该扫描位置已在列表中"},
        {"a removal", [this] { h.clean().fire_remove_duplicate_folder(0); }, ""},
        {"a vanished folder", pick({K::Chosen, (home / "vanished").string()}), "所选扫描位置已不存在"},
        {"the defaults", [this] { h.clean().fire_restore_default_folders(); }, ""},
        {"a failed picker", pick({K::Failed, "无法启动文件夹选择器：x"}),
         "打开文件夹选择器失败：无法启动文件夹选择器：x"},
        {"a cancelled picker", pick({K::Cancelled, ""}), ""},
        {"start with no folder left again", scan_in({home / "gone"}), "请至少选择一个有效的扫描位置"},
        {"the finder opened again", [this] { h.clean().fire_open_duplicate_finder(); }, ""},
        {"a failed scan",
         [&] {
             h.set_thread_mode(test::BackendHarness::Threads::Failing);
             scan_in({home / "Data"})();
             h.settle();
             h.set_thread_mode(test::BackendHarness::Threads::Deferred);
         },
         "重复文件扫描失败：" + h.thread_error},
        {"a scan that starts", scan_in({home / "Data"}), ""},
    };
    for (const Step& st : steps) {
        st.act();
        EXPECT_EQ(h.clean().get_duplicate_scope_notice(), st.notice) << st.what;
    }
    EXPECT_TRUE(h.state()->scan_running) << "the last scan started";
}

TEST_F(DuplicatesTest, StopDuringAScanReturnsToTheScopeViewAndDropsTheLateResult) {
    write_file(home / "D/a", "same");
    write_file(home / "D/b", "same");
    h.state()->scan_locations = {home / "D"};
    h.clean().fire_scan_duplicates();
    EXPECT_FALSE(h.state()->duplicate_scope_shown);
    h.clean().fire_stop_scan();
    h.settle();  // the worker still runs and delivers "扫描已取消" under the old id
    auto s = h.state();
    EXPECT_TRUE(s->duplicate_scope_shown);
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->status_text, "重复文件扫描已取消");
    EXPECT_THAT(s->duplicate_entries, IsEmpty());
    EXPECT_FALSE(s->duplicates_scanned);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(DuplicatesTest, ScanProgressTexts) {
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
        {0, 0, "正在校验文件内容...", 0.03f, "正在校验文件内容..."},
        {0, 12, "正在校验文件内容...", 0.03f, "正在校验文件内容...（0/12)"},
        {6, 12, "/d/x", 0.5f, "/d/x（6/12)"},
        {12, 12, "正在汇总重复文件扫描结果...", 1.0f, "正在整理扫描结果..."},
    };
    for (const auto& c : cases) {
        auto s = h.state();
        apply_duplicate_scan_progress(*s, *h.window, ProgressReport{id, c.done, c.total, c.text});
        EXPECT_EQ(s->scan_status_text, c.status);
        EXPECT_FLOAT_EQ(s->scan_progress, c.progress);
    }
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

TEST_F(DuplicatesTest, DefaultLocationsSkipUnknownAndMissingFolders) {
    for (auto [f, name] : {std::pair{KnownFolder::Desktop, "Desktop"},
                           {KnownFolder::Downloads, "Downloads"},
                           {KnownFolder::Documents, "Documents"},
                           {KnownFolder::Videos, "Videos"},
                           {KnownFolder::Pictures, "Pictures"},
                           {KnownFolder::Public, "Public"}}) {
        fs::create_directories(home / name);
        folders.set(f, home / name);
    }
    folders.set(KnownFolder::Videos, home / "Videos/");  // the same folder as ...
    folders.set(KnownFolder::Public, home / "Videos");   // ... this one
    folders.set(KnownFolder::Pictures, home / "NoSuchFolder");
    EXPECT_THAT(default_scan_locations(),
                ElementsAre(home / "Desktop", home / "Downloads", home / "Documents", home / "Videos/"));
}

// On this machine the program works on a Windows profile of its own: a
// folder outside the profile's drives never joins the scope, whether picked,
// reached through a link in the profile that leads out, a known folder of
// the defaults, or listed already when the scan starts; each refusal says
// so. On Windows every folder lies on a drive and is taken.
TEST_F(DuplicatesTest, NoFolderOutsideTheProfilesDrivesJoinsTheScope) {
    const fs::path drive = home / "C", inside = drive / "Users" / "tester" / "Documents";
    const fs::path outside = home / "real-home" / "Pictures",
                   linked = drive / "Users" / "tester" / "Pictures";
    env.map_drive('C', drive);
    write_file(inside / "a.jpg", "photo");
    write_file(inside / "b.jpg", "photo");
    write_file(outside / "a.jpg", "photo");
    write_file(outside / "b.jpg", "photo");
    using K = FolderPickOutcome::Kind;
    const auto pick = [&](const fs::path& folder) {
        picker.next = {K::Chosen, folder.string()};
        h.clean().fire_pick_duplicate_folder();
        h.settle();
        return h.state()->status_text;
    };
    h.state()->scan_locations = {};
#ifdef _WIN32
    EXPECT_EQ(pick(outside), "已添加扫描位置：" + outside.string());
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(outside));
#else
    const bool has_link = test::make_folder_link(outside, linked);
    const std::string drives = "（C 盘：" + test::text(drive) + "）";
    const std::string refused = "所选扫描位置不在 Windows 配置的磁盘中：" + test::text(outside) + drives;
    EXPECT_EQ(pick(outside), refused);
    EXPECT_EQ(h.clean().get_duplicate_scope_notice(), refused);
    if (has_link) {
        EXPECT_EQ(pick(linked), "所选扫描位置不在 Windows 配置的磁盘中：" + test::text(linked) + drives);
    }
    EXPECT_THAT(h.state()->scan_locations, IsEmpty());
    EXPECT_EQ(pick(inside), "已添加扫描位置：" + inside.string());
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(inside));

    // The defaults: the known folder outside stays out, with a WARN line.
    folders.set(KnownFolder::Documents, inside);
    folders.set(KnownFolder::Pictures, outside);
    h.clean().fire_restore_default_folders();
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(inside));
    {
        auto s = h.state();
        ASSERT_GE(s->log.size(), 1u);
        EXPECT_EQ(s->log.front().level, "WARN");
        EXPECT_EQ(s->log.front().message, "已跳过默认扫描位置：该位置 " + test::text(outside) +
                                              " 不在 Windows 配置的磁盘中" + drives);
    }

    // A folder listed already (it led elsewhere when it was taken) is left
    // out of the scan, with a WARN line; nothing of it is listed.
    scan({inside, outside});
    EXPECT_THAT(entry_lines(), ElementsAre("1 keep C/Users/tester/Documents/a.jpg",
                                           "1 copy C/Users/tester/Documents/b.jpg"));
    {
        auto s = h.state();
        const auto warn =
            std::find_if(s->log.begin(), s->log.end(), [](const LogEntry& e) { return e.level == "WARN"; });
        ASSERT_NE(warn, s->log.end());
        EXPECT_EQ(warn->message, "已跳过重复文件扫描位置：该位置 " + test::text(outside) +
                                     " 不在 Windows 配置的磁盘中" + drives);
    }
    scan({outside});
    EXPECT_EQ(h.state()->status_text, "重复文件扫描失败");
    EXPECT_EQ(h.clean().get_duplicate_scope_notice(), "重复文件扫描失败：请至少选择一个有效的扫描位置");
#endif
}

TEST_F(DuplicatesTest, ScopeListEdits) {
#ifdef _WIN32
    GTEST_SKIP() << "Photos and photos name one folder on Windows; the case needs two";
#endif
    fs::create_directories(home / "Data");
    fs::create_directories(home / "Photos");
    fs::create_directories(home / "photos");
    fs::create_directories(home / "Desktop");
    folders.set(KnownFolder::Desktop, home / "Desktop");
    h.state()->scan_locations = {home / "Data", home / "Photos"};

    const auto pick = [&](FolderPickOutcome outcome) {
        picker.next = std::move(outcome);
        h.clean().fire_pick_duplicate_folder();
        EXPECT_TRUE(h.state()->folder_picker_open);
        EXPECT_EQ(h.state()->status_text, "正在打开文件夹选择器...");
        h.clean().fire_pick_duplicate_folder();  // a second picker while one is open: nothing
        EXPECT_EQ(h.pending_workers(), 1u);
        h.settle();
        EXPECT_FALSE(h.state()->folder_picker_open);
        return h.state()->status_text;
    };
    using K = FolderPickOutcome::Kind;
    EXPECT_EQ(pick({K::Chosen, (home / "Data/").string()}), "该扫描位置已在列表中");
    EXPECT_EQ(pick({K::Chosen, (home / "photos").string()}), "已添加扫描位置：" + (home / "photos").string());
    EXPECT_EQ(pick({K::Chosen, (home / "vanished").string()}), "所选扫描位置已不存在");
    EXPECT_EQ(pick({K::Cancelled, ""}), "已取消添加扫描位置");
    EXPECT_EQ(pick({K::Failed, "无法启动文件夹选择器：x"}), "打开文件夹选择器失败");
    EXPECT_EQ(h.state()->log.front().message, "选择重复文件扫描位置失败：无法启动文件夹选择器：x");
    EXPECT_THAT(picker.descriptions, ::testing::Each(std::string("选择重复文件扫描位置")));
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(home / "Data", home / "Photos", home / "photos"));

    h.state()->status_text = "before";
    h.clean().fire_remove_duplicate_folder(3);
    EXPECT_EQ(h.state()->status_text, "before");
    h.clean().fire_remove_duplicate_folder(1);
    EXPECT_EQ(h.state()->status_text, "已移除扫描位置：" + (home / "Photos").string());
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(home / "Data", home / "photos"));

    // Refused while a scan runs.
    h.state()->scan_running = true;
    h.clean().fire_restore_default_folders();
    h.clean().fire_remove_duplicate_folder(0);
    h.clean().fire_pick_duplicate_folder();
    h.clean().fire_open_duplicate_finder();
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(home / "Data", home / "photos"));
    h.state()->scan_running = false;

    h.clean().fire_restore_default_folders();
    EXPECT_THAT(h.state()->scan_locations, ElementsAre(home / "Desktop"));
    EXPECT_EQ(h.state()->status_text, "已恢复常用目录作为扫描范围");
    h.clean().fire_open_duplicate_finder();
    EXPECT_EQ(h.state()->cleanup_tool, CleanupTool::Duplicates);
    EXPECT_TRUE(h.state()->duplicate_scope_shown);
    EXPECT_EQ(h.state()->status_text, "请设置重复文件扫描位置");
}

}  // namespace
}  // namespace brenvo
