#include <gtest/gtest.h>

#include "backend/pages/overview_pages.h"
#include "backend/pages/page_setters.h"
#include "fakes/backend_fixture.h"

namespace brenvo {
namespace {

using test::BackendTest;

TEST_F(BackendTest, OverviewCardPhases) {
    struct Case {
        bool running, scanned;
        std::vector<JunkItem> items;
        const char *status, *size, *files, *count;
    } cases[] = {
        {false, false, {}, "等待首次扫描", "--", "--", "--"},
        {false, true, {}, "系统很干净", "0 B", "0 个", "0 处"},
        {false, true, {{"临时文件", "/t", 2048, 7}}, "发现可清理项", "2.00 KB", "7 个", "1 处"},
        {true, false, {}, "正在分析临时文件...", "--", "--", "--"},
        {true, true, {{"临时文件", "/t", 2048, 7}}, "正在分析临时文件...", "2.00 KB", "7 个", "1 处"},
    };
    for (const Case& c : cases) {
        {
            auto s = h.state();
            s->overview_running = c.running;
            s->overview_progress = c.running ? 0.4f : 0.0f;
            s->overview_status_text = "正在分析临时文件...";
            s->junk_scanned = c.scanned;
            s->junk_items = c.items;
        }
        h.refresh();
        EXPECT_EQ(h.window->get_overview_scanning(), c.running);
        EXPECT_EQ(h.window->get_overview_scan_status(), c.status);
        EXPECT_EQ(h.window->get_overview_junk_size_text(), c.size);
        EXPECT_EQ(h.window->get_overview_junk_count_text(), c.files);
        EXPECT_EQ(h.window->get_overview_junk_location_text(), c.count);
    }
    EXPECT_FLOAT_EQ(h.window->get_overview_scan_progress(), 0.4f);
}

TEST_F(BackendTest, LastCleanLine) {
    h.refresh();
    EXPECT_EQ(h.window->get_overview_last_clean_text(), "尚未执行一键清理");
    h.state()->last_quick_clean = CleanTotals{0, 0, 0};
    h.refresh();
    EXPECT_EQ(h.window->get_overview_last_clean_text(), "上次扫描未发现可清理内容");
    h.state()->last_quick_clean = CleanTotals{3, 20, 1572864};
    h.refresh();
    EXPECT_EQ(h.window->get_overview_last_clean_text(), "上次已安全清理 3 个位置，释放 1.50 MB");
}

TEST_F(BackendTest, ToolTotalsBeforeAndAfterScans) {
    h.refresh();
    auto& w = *h.window;
    EXPECT_EQ(w.get_junk_total(), "0 B");
    EXPECT_EQ(w.get_cdrive_total(), "未扫描");
    EXPECT_EQ(w.get_registry_total(), "未扫描");
    EXPECT_EQ(w.get_large_file_total(), "未扫描");
    EXPECT_EQ(w.get_duplicate_total(), "未扫描");
    EXPECT_EQ(w.get_startup_total(), "未加载");
    EXPECT_EQ(w.get_log_count_text(), "0 条");
    {
        auto s = h.state();
        s->cdrive_scanned = true;
        s->registry_scanned = true;
        s->large_files_scanned = true;
        s->duplicates_scanned = true;
        s->startup_loaded = true;
        s->startup_items.resize(3);
        s->duplicate_entries = {{"重复组 1", "a", "/a", 1, 1024, true},
                                {"重复组 1", "b", "/b", 1, 1024, false}};
        push_log_entry(s->log, log_entry_info("x"));
    }
    h.refresh();
    EXPECT_EQ(w.get_cdrive_total(), "0 MB");  // a drive-C scan that found nothing
    EXPECT_EQ(w.get_registry_total(), "0 项");
    EXPECT_EQ(w.get_large_file_total(), "0 B");
    EXPECT_EQ(w.get_duplicate_total(), "1.00 KB");  // only the copies that go
    EXPECT_EQ(w.get_startup_total(), "3 项");
    EXPECT_TRUE(w.get_duplicate_scanned());
    EXPECT_EQ(w.get_log_count_text(), "1 条");
    {
        auto s = h.state();
        s->cleanup_tool = 5;
        s->scan_running = true;
    }
    h.refresh();
    EXPECT_EQ(w.get_duplicate_total(), "扫描中");
}

TEST_F(BackendTest, SelectionCountsAndAllSelected) {
    {
        auto s = h.state();
        s->junk_items = {{"a", "/a", 1, 1}, {"b", "/b", 1, 1}};
        s->junk_selection = {"/a", "/b"};
        s->large_files = {{"x", "/x", 1}};
        s->large_file_selection = {};
        s->duplicate_copy_count = 0;
    }
    h.refresh();
    EXPECT_EQ(h.window->get_junk_selected_count(), 2);
    EXPECT_TRUE(h.window->get_junk_all_selected());
    EXPECT_EQ(h.window->get_large_file_selected_count(), 0);
    EXPECT_FALSE(h.window->get_large_file_all_selected());
    EXPECT_FALSE(h.window->get_cdrive_all_selected());     // empty list
    EXPECT_FALSE(h.window->get_duplicate_all_selected());  // nothing deletable
    h.state()->duplicate_copy_count = 1;
    h.state()->duplicate_selection = {"/d"};
    h.refresh();
    EXPECT_TRUE(h.window->get_duplicate_all_selected());
}

TEST_F(BackendTest, DuplicatePagerAndSoftwareCount) {
    struct Case {
        std::size_t entries;
        std::uint64_t page;
        bool prev, next;
    } cases[] = {{57, 1, true, false},
                 {57, 0, false, true},
                 {64, 0, false, true},
                 {64, 1, true, false},
                 {0, 0, false, false}};
    for (const Case& c : cases) {
        h.state()->duplicate_entries.assign(c.entries, DuplicateEntry{});
        h.state()->duplicate_page = c.page;
        h.refresh();
        EXPECT_EQ(h.window->get_duplicate_has_prev_page(), c.prev) << c.entries << "/" << c.page;
        EXPECT_EQ(h.window->get_duplicate_has_next_page(), c.next) << c.entries << "/" << c.page;
    }
    h.state()->visible_software.resize(130);
    h.state()->software_shown = 40;
    h.refresh();
    EXPECT_EQ(h.window->get_software_count_text(), "已加载 40 / 共 130 个");
    EXPECT_TRUE(h.window->get_software_has_more());
    h.state()->software_shown = 130;
    h.refresh();
    EXPECT_EQ(h.window->get_software_count_text(), "130 个");
    EXPECT_FALSE(h.window->get_software_has_more());
}

TEST_F(BackendTest, SystemStatusCards) {
    {
        auto s = h.state();
        s->status_sample = {8589934592, 6442450944, 2147483648, 211, 75, 12, 0};
    }
    h.refresh();
    auto& w = *h.window;
    EXPECT_FLOAT_EQ(w.get_memory_load(), 0.75f);
    EXPECT_EQ(w.get_memory_load_text(), "75%");
    EXPECT_EQ(w.get_memory_used_text(), "6.00 GB");
    EXPECT_EQ(w.get_memory_available_text(), "2.00 GB");
    EXPECT_EQ(w.get_memory_total_text(), "8.00 GB");
    std::vector<ui::rows::StatusCard> expected = {
        {"内存", "6.00 GB / 8.00 GB", "75%", 0},
        {"CPU", "实时采样", "12%", 2},
        {"GPU", "实时采样", "0%", 1},
        {"进程", "当前运行", "211", 4},
    };
    EXPECT_EQ(w.get_status_cards(), expected);
    h.state()->status_sample.memory_percent = 250;  // a byte beyond 100 still fills the ring only once
    h.refresh();
    EXPECT_FLOAT_EQ(w.get_memory_load(), 1.0f);
}

TEST_F(BackendTest, SettingsWrittenUnderSyncAndLogRowsNewestFirst) {
    {
        auto s = h.state();
        s->settings.auto_release_enabled = true;
        s->settings.auto_release_threshold = 90;
        s->settings.dark_mode = true;
        s->settings.minimize_to_tray = true;
        s->settings.launch_on_startup = true;
        push_log_entry(s->log, log_entry_info("旧"));
        push_log_entry(s->log, log_entry_error("新"));
    }
    int unsynced_writes = 0;
    h.window->add_property_observer([&](ui::PropertyId id) {
        if ((id == ui::PropertyId::dark_mode || id == ui::PropertyId::launch_on_startup) &&
            !h.window->get_backend_sync())
            ++unsynced_writes;
    });
    {
        auto s = h.state();
        push_settings(*h.window, *s);  // alone, outside refresh_all_pages
        push_log_page(*h.window, *s);
    }
    EXPECT_EQ(unsynced_writes, 0);
    EXPECT_FALSE(h.window->get_backend_sync());
    EXPECT_TRUE(h.window->get_auto_release_enabled());
    EXPECT_EQ(h.window->get_auto_release_threshold(), 90);
    EXPECT_TRUE(h.window->get_dark_mode());
    EXPECT_TRUE(h.window->get_tray_on_close());
    EXPECT_TRUE(h.window->get_launch_on_startup());
    const auto& rows = h.window->get_log_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].level, "ERROR");
    EXPECT_EQ(rows[0].message, "新");
    EXPECT_EQ(rows[1].message, "旧");
    EXPECT_EQ(rows[0].time.size(), 19u);  // "%Y-%m-%d %H:%M:%S"
}

TEST_F(BackendTest, RefreshAllPagesCallsEverySetter) {
    EXPECT_EQ(page_setters().size(), 14u);
    {
        auto s = h.state();
        s->junk_items = {{"a", "/a", 1, 1}};
        s->cdrive_items = {{"b", "/b", 1, 1}};
        s->registry_items = {{"n", "HKCU", "k", "r"}};
        s->large_files = {{"f", "/f", 1}};
        s->scan_locations = {"/data"};
        s->duplicate_entries = {{"重复组 1", "d", "/d", 1, 1, true}};
        s->startup_items.resize(1);
        s->visible_software.resize(1);
        s->software_shown = 1;
        push_log_entry(s->log, log_entry_info("x"));
    }
    h.refresh();
    // Every model a page setter owns has been written (a model notifies on change only).
    for (ui::ModelId id :
         {ui::ModelId::nav_items, ui::ModelId::status_cards, ui::ModelId::junk_rows, ui::ModelId::cdrive_rows,
          ui::ModelId::registry_rows, ui::ModelId::large_file_rows, ui::ModelId::duplicate_scan_folders,
          ui::ModelId::duplicate_entries, ui::ModelId::startup_rows, ui::ModelId::software_rows,
          ui::ModelId::log_rows, ui::ModelId::diagnosis_rows, ui::ModelId::dns_rows})
        EXPECT_EQ(h.changes_of(id), 1u) << ui::info(id).name;
}

}  // namespace
}  // namespace brenvo
