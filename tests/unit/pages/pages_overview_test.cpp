#include <gtest/gtest.h>

#include "backend/pages/overview_pages.h"
#include "backend/pages/page_setters.h"
#include "core/network_records.h"
#include "core/settings_records.h"
#include "core/startup_records.h"
#include "core/status_records.h"
#include "core/text_util.h"
#include "fakes/backend_fixture.h"
#include "unit/pages/pages_checks.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::BackendHarness;
using test::BackendTest;
using test::Copy;
using test::PageCheck;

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
        s->cleanup_tool = CleanupTool::Duplicates;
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
    h.state()->status_sample->memory_percent = 250;  // a byte beyond 100 still fills the ring only once
    h.refresh();
    EXPECT_FLOAT_EQ(w.get_memory_load(), 1.0f);
}

TEST_F(BackendTest, SettingsWrittenUnderSyncAndLogRowsNewestFirst) {
    {
        auto s = h.state();
        s->settings->auto_release_enabled = true;
        s->settings->auto_release_threshold = 90;
        s->settings->dark_mode = true;
        s->settings->minimize_to_tray = true;
        s->settings->launch_on_startup = true;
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
    EXPECT_EQ(page_setters().size(), 18u);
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

// ---- Every window name against the figure it shows

TEST(OverviewSetters, EveryCounterShowsItsOwnTool) {
    // The two-valued figures by code; each pattern sets each one from its code.
    enum Code {
        kRunning = 1,
        kJunkAll,
        kCdriveAll,
        kRegistryAll,
        kLargeAll,
        kDuplicateAll,
        kHasPrev,
        kHasNext,
        kDuplicatesScanned,
        kSoftwareHasMore,
        kSoftwareLoadingMore,
        kCodes = kSoftwareLoadingMore,
    };
    auto keys = [](const std::string& prefix, std::size_t n) {
        SelectionKeys k;
        for (std::size_t i = 0; i < n; ++i) k.insert(prefix + std::to_string(i));
        return k;
    };
    for (int p = 0; p < test::patterns_for(kCodes); ++p) {
        auto on = [p](Code c) { return test::code_bit(c, p); };
        BackendHarness h;
        auto s = h.state();
        // Selections of distinct sizes; a tool is all selected when it has no more items than that.
        s->overview_running = on(kRunning);
        s->overview_progress = 0.375f;
        s->overview_status_text = "分析中";
        s->junk_scanned = true;
        const std::size_t junk_n = on(kJunkAll) ? 1 : 2;
        for (std::size_t i = 0; i < junk_n; ++i)
            s->junk_items.push_back({"垃圾", "/j/" + std::to_string(i), 1000 * (i + 1), 3 + i});
        s->junk_selection = keys("/j/", 1);
        s->last_quick_clean = CleanTotals{5, 9, 4096};
        s->cdrive_scanned = true;
        s->cdrive_items.assign(on(kCdriveAll) ? 2 : 3, {"系统", "/c", 1024 * 1024, 1});
        s->cdrive_selection = keys("/c/", 2);
        s->registry_scanned = true;
        s->registry_items.assign(on(kRegistryAll) ? 3 : 4, {"n", "HKCU", "k", "r"});
        s->registry_selection = keys("HKCU|", 3);
        s->large_files_scanned = true;
        s->large_files.assign(on(kLargeAll) ? 4 : 5, {"f", "/f", 10 * 1024 * 1024});
        s->large_file_selection = keys("/f/", 4);
        s->duplicates_scanned = on(kDuplicatesScanned);
        s->duplicate_copy_count = on(kDuplicateAll) ? 5 : 6;
        s->duplicate_selection = keys("/d/", 5);
        s->duplicate_page = on(kHasPrev) ? 1 : 0;
        const std::size_t pages = s->duplicate_page + 1 + (on(kHasNext) ? 1 : 0);
        std::uint64_t reclaim = 0;
        for (std::size_t i = 0; i < pages * 32 - 3; ++i) {
            bool keep = i % 4 == 0;
            s->duplicate_entries.push_back({"重复组", "d", "/d", i / 4 + 1, 100, keep});
            if (!keep) reclaim += 100;
        }
        s->startup_loaded = true;
        s->startup_items.resize(6);
        s->visible_software.resize(45);
        s->software_shown = on(kSoftwareHasMore) ? 40 : 45;
        s->software_loading_more = on(kSoftwareLoadingMore);
        for (int i = 0; i < 7; ++i) push_log_entry(s->log, log_entry_info("记录"));

        PageCheck check(*h.window);
        push_overview_page(*h.window, *s);
        const std::string junk_size = format_size(junk_n == 1 ? 1000 : 3000);
        check.properties({
            {"overview_scanning", on(kRunning)},
            {"overview_scan_progress", 0.375f},
            {"overview_scan_status", std::string(on(kRunning) ? "分析中" : "发现可清理项")},
            {"overview_junk_size_text", junk_size},
            {"overview_junk_count_text", std::string(junk_n == 1 ? "3 个" : "7 个")},
            {"overview_junk_location_text", std::string(junk_n == 1 ? "1 处" : "2 处")},
            {"overview_last_clean_text", std::string("上次已安全清理 5 个位置，释放 4.00 KB")},
            {"junk_total", junk_size},
            {"junk_selected_count", 1},
            {"junk_all_selected", on(kJunkAll)},
            {"cdrive_total", std::string(on(kCdriveAll) ? "2.00 MB" : "3.00 MB")},
            {"cdrive_selected_count", 2},
            {"cdrive_all_selected", on(kCdriveAll)},
            {"registry_total", std::string(on(kRegistryAll) ? "3 项" : "4 项")},
            {"registry_selected_count", 3},
            {"registry_all_selected", on(kRegistryAll)},
            {"large_file_total", std::string(on(kLargeAll) ? "40.00 MB" : "50.00 MB")},
            {"large_file_selected_count", 4},
            {"large_file_all_selected", on(kLargeAll)},
            {"duplicate_total", on(kDuplicatesScanned) ? format_size(reclaim) : std::string("未扫描")},
            {"duplicate_scanned", on(kDuplicatesScanned)},
            {"duplicate_selected_count", 5},
            {"duplicate_all_selected", on(kDuplicateAll)},
            {"duplicate_has_prev_page", on(kHasPrev)},
            {"duplicate_has_next_page", on(kHasNext)},
            {"startup_total", std::string("6 项")},
            {"software_count_text", std::string(on(kSoftwareHasMore) ? "已加载 40 / 共 45 个" : "45 个")},
            {"software_has_more", on(kSoftwareHasMore)},
            {"software_loading_more", on(kSoftwareLoadingMore)},
            {"log_count_text", std::string("7 条")},
        });
        check.covers({"push_overview_page", "push_overview_clean_summary"});
    }
}

TEST(OverviewSetters, SystemStatusFiguresUnderTheirWindowNames) {
    BackendHarness h;
    auto s = h.state();
    s->status_sample = {.total_memory = 16ull << 30,
                        .used_memory = 19ull << 29,       // 9.5 GiB
                        .available_memory = 13ull << 29,  // 6.5 GiB
                        .process_count = 245,
                        .memory_percent = 61,
                        .cpu_percent = 37,
                        .gpu_percent = 12};
    PageCheck check(*h.window);
    push_system_status(*h.window, *s);
    check.properties({
        {"memory_load", 61 / 100.0f},
        {"memory_load_text", std::string("61%")},
        {"memory_used_text", std::string("9.50 GB")},
        {"memory_available_text", std::string("6.50 GB")},
        {"memory_total_text", std::string("16.00 GB")},
    });
    check.rows("status_cards", h.window->get_status_cards(),
               std::vector<ui::rows::StatusCard>{{"内存", "9.50 GB / 16.00 GB", "61%", 0},
                                                 {"CPU", "实时采样", "37%", 2},
                                                 {"GPU", "实时采样", "12%", 1},
                                                 {"进程", "当前运行", "245", 4}});
    check.covers({"push_system_status"});
}

const std::vector<Copy<SettingsData>> kSettingsCopies = {
    {"auto_release_enabled", &SettingsData::auto_release_enabled},
    {"auto_release_threshold", &SettingsData::auto_release_threshold},
    {"dark_mode", &SettingsData::dark_mode},
    {"tray_on_close", &SettingsData::minimize_to_tray},
    {"launch_on_startup", &SettingsData::launch_on_startup},
};

TEST(OverviewSetters, SettingsShowEachSwitchUnderItsWindowName) {
    for (int p = 0; p < test::patterns_for(test::bool_count(kSettingsCopies)); ++p) {
        BackendHarness h;
        auto s = h.state();
        test::give_distinct_values(*s->settings, kSettingsCopies, p);
        PageCheck check(*h.window);
        push_settings(*h.window, *s);
        check.properties(test::copied(*s->settings, kSettingsCopies));
        check.covers({"push_settings"});
    }
}

TEST(OverviewSetters, LogRowsUnderTheirFieldNames) {
    BackendHarness h;
    auto s = h.state();
    s->log = {{"ERROR", "新的记录", LocalTime{2024, 3, 4, 5, 6, 7, 8, 480}},
              {"WARN", "旧的记录", LocalTime{2023, 11, 12, 13, 14, 15, 16, 480}}};
    PageCheck check(*h.window);
    push_log_page(*h.window, *s);
    check.rows("log_rows", h.window->get_log_rows(),
               std::vector<ui::rows::LogRow>{{"ERROR", "新的记录", "2024-03-04 05:06:07"},
                                             {"WARN", "旧的记录", "2023-11-12 13:14:15"}});
    check.covers({"push_log_page"});
}

}  // namespace
}  // namespace brenvo
