#include "backend/frame/navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "backend/pages/network_pages.h"
#include "backend/pages/page_setters.h"
#include "core/network_records.h"
#include "core/settings_records.h"
#include "core/software_records.h"
#include "fakes/backend_fixture.h"
#include "window/ports/clean.h"
#include "window/ports/network.h"
#include "window/ports/overview.h"
#include "window/ports/repair.h"
#include "window/ports/shell.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

using test::BackendTest;

TEST(PageSlots, SlotTableAndOutOfRange) {
    struct Case {
        int slot;
        Page page;
    } cases[] = {{0, Page::Dashboard}, {1, Page::QuickAccess}, {2, Page::Cleaner},
                 {3, Page::Uninstall}, {4, Page::Repair},      {5, Page::Network},
                 {6, Page::Logs},      {7, Page::Dashboard},   {-1, Page::Dashboard}};
    for (const Case& c : cases) EXPECT_EQ(page_at_slot(c.slot), c.page) << c.slot;
    EXPECT_EQ(page_slot(Page::Logs), 6);
    EXPECT_EQ(page_slot(Page::Memory), 0);
    EXPECT_EQ(page_slot(Page::Dns), 0);
    EXPECT_EQ(std::count(kPageSlots.begin(), kPageSlots.end(), Page::Settings), 0);
}

// The window places its cleanup tool pages and network views by these
// numbers; the backend's names for them must keep each one's number.
TEST(PageSlots, CleanupToolsAndNetworkViewsKeepTheWindowsNumbers) {
    const std::pair<CleanupTool, int> tools[] = {{CleanupTool::None, 0},        {CleanupTool::Junk, 1},
                                                 {CleanupTool::Registry, 2},    {CleanupTool::CDrive, 3},
                                                 {CleanupTool::LargeFiles, 4},  {CleanupTool::Duplicates, 5},
                                                 {CleanupTool::StartupItems, 6}};
    for (const auto& [tool, index] : tools) EXPECT_EQ(cleanup_tool_index(tool), index) << index;
    const std::pair<NetworkView, int> views[] = {{NetworkView::Home, 0},
                                                 {NetworkView::Information, 1},
                                                 {NetworkView::Diagnosis, 2},
                                                 {NetworkView::Dns, 3},
                                                 {NetworkView::SpeedTest, 4}};
    for (const auto& [view, index] : views) EXPECT_EQ(network_view_index(view), index) << index;
}

TEST_F(BackendTest, NavigationRowsFollowThePageTable) {
    h.refresh();
    const auto& nav = h.shell().get_nav_items();
    ASSERT_EQ(nav.size(), 7u);
    const char* icons[] = {"overview", "spark", "broom", "box", "wrench", "globe", "logs"};
    const int tones[] = {0, 1, 2, 3, 1, 2, 3};
    const char* titles[] = {"概览", "快捷入口", "清理加速", "软件卸载", "系统修复", "网络诊断", "日志"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(nav[i].icon, icons[i]);
        EXPECT_EQ(nav[i].accent, tones[i]);
        EXPECT_EQ(nav[i].title, titles[i]);
        EXPECT_EQ(nav[i].active, i == 0);
    }
    EXPECT_EQ(nav[4].subtitle, "系统与网络故障修复");
}

TEST_F(BackendTest, PageWithoutSlotShowsSlotZeroWithItsOwnTitle) {
    h.state()->settings->page = Page::Dns;
    h.refresh();
    EXPECT_EQ(h.shell().get_current_page(), 0);
    EXPECT_EQ(h.shell().get_current_page_title(), "DNS 优选");
    for (const auto& row : h.shell().get_nav_items()) EXPECT_FALSE(row.active);
}

TEST_F(BackendTest, ShellStateWritesTheFrame) {
    {
        auto s = h.state();
        s->running_tasks = 2;
        s->status_text = "正在清理...";
        s->manual_release_running = true;
        s->update_dialog_open = true;
        s->update_available = true;
        s->latest_version = "1.2.0";
        s->update_changelog = "修复";
        s->download_progress = 40;
        s->cleanup_tool = CleanupTool::Duplicates;
        s->scan_running = true;
        s->scan_progress = 0.5f;
        s->scan_status_text = "扫描中";
        s->duplicate_scope_shown = false;
        s->folder_picker_open = true;
        s->clean_running = true;
        s->clean_task_progress = 0.25f;
        s->clean_status_text = "清理中";
        s->network_view = NetworkView::Dns;
        s->network_info_running = true;
        s->network_status_level = 1;
        s->diagnosis_repairing = true;
        s->dns_task_running = true;
        s->speed_test_running = true;
        s->repair_confirm_open = true;
        s->repair_confirm_texts = {"标题", "将执行", "效果", "反馈", "注意"};
    }
    const auto push_frame = [&] {
        auto s = h.state();
        push_shell_state(*h.window, *s);
    };
    // The dialogs and flags a feature shows over the frame are its own
    // setters': the frame leaves them as they were.
    const auto push_features = [&] {
        auto s = h.state();
        push_update_dialog(*h.window, *s);
        push_network_flags(*h.window, *s);
        push_residue_dialog(*h.window, *s);
        push_repair_confirmation(*h.window, *s);
    };
    push_frame();
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在清理...");
    EXPECT_TRUE(h.overview().get_memory_release_running());
    EXPECT_EQ(h.clean().get_cleanup_tool_index(), 5);
    EXPECT_FALSE(h.shell().get_update_dialog_open());
    EXPECT_EQ(h.shell().get_update_download_percent(), 0);
    EXPECT_EQ(h.network().get_network_view_index(), 0);
    EXPECT_FALSE(h.network().get_speed_test_running());
    EXPECT_FALSE(h.repair().get_repair_confirm_open());

    push_features();
    EXPECT_TRUE(h.shell().get_update_dialog_open());
    EXPECT_TRUE(h.shell().get_update_available());
    EXPECT_EQ(h.shell().get_update_current_version(), kCurrentVersion);
    EXPECT_EQ(h.shell().get_update_latest_version(), "1.2.0");
    EXPECT_EQ(h.shell().get_update_log(), "修复");
    EXPECT_EQ(h.shell().get_update_download_percent(), 40);
    EXPECT_EQ(h.clean().get_cleanup_tool_index(), 5);
    EXPECT_TRUE(h.clean().get_scan_running());
    EXPECT_FLOAT_EQ(h.clean().get_scan_progress(), 0.5f);
    EXPECT_EQ(h.clean().get_scan_progress_text(), "扫描中");
    EXPECT_FALSE(h.clean().get_duplicate_scope_shown());
    EXPECT_TRUE(h.clean().get_folder_picker_busy());
    EXPECT_TRUE(h.clean().get_clean_running());
    EXPECT_FLOAT_EQ(h.clean().get_clean_task_progress(), 0.25f);
    EXPECT_EQ(h.clean().get_clean_task_text(), "清理中");
    EXPECT_EQ(h.network().get_network_view_index(), 3);
    EXPECT_TRUE(h.network().get_network_info_loading());
    EXPECT_EQ(h.network().get_network_info_tone(), 1);
    EXPECT_FALSE(h.network().get_network_diagnosing());
    EXPECT_TRUE(h.network().get_network_repairing());
    EXPECT_TRUE(h.network().get_dns_applying());
    EXPECT_TRUE(h.network().get_speed_test_running());
    EXPECT_TRUE(h.repair().get_repair_confirm_open());
    EXPECT_EQ(h.repair().get_repair_confirm_title(), "标题");
    EXPECT_EQ(h.repair().get_repair_confirm_action(), "将执行");
    EXPECT_EQ(h.repair().get_repair_confirm_effect(), "效果");
    EXPECT_EQ(h.repair().get_repair_confirm_feedback(), "反馈");
    EXPECT_EQ(h.repair().get_repair_confirm_caution(), "注意");
    EXPECT_FALSE(h.software().get_residue_dialog_open());
    EXPECT_EQ(h.software().get_residue_count_text(), "");

    // Pure functions of the state: a second call changes no property.
    h.property_changes.clear();
    push_frame();
    push_features();
    EXPECT_TRUE(h.property_changes.empty());
}

TEST_F(BackendTest, RefreshAllPagesReachesTheWindow) {
    {
        auto s = h.state();
        s->settings->page = Page::Repair;
        s->status_text = "完成";
        s->dns_current_text = "223.5.5.5";
        s->network_report->ipv4 = "10.0.0.8";
    }
    h.refresh();
    EXPECT_EQ(h.state()->current_page_title, "系统修复");
    EXPECT_EQ(h.shell().get_current_page(), 4);
    EXPECT_EQ(h.shell().get_busy_text(), "完成");
    EXPECT_EQ(h.network().get_dns_current_servers(), "223.5.5.5");
    EXPECT_EQ(h.network().get_net_info_ipv4(), "10.0.0.8");
    EXPECT_EQ(h.network().get_dns_rows().size(), 10u);
    EXPECT_EQ(h.network().get_diagnosis_rows().size(), 6u);
    EXPECT_FALSE(h.shell().get_backend_sync());
}

}  // namespace
}  // namespace brenvo
