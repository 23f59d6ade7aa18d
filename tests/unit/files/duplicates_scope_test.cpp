#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/files/duplicates.h"
#include "fakes/backend_fixture.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/win_env.h"
#include "support.h"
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
