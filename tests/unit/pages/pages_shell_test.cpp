// The window frame (push_shell_state) and the dialogs and flags over it
// against the window table, and the backend_sync rule every page setter
// keeps when it is called on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "backend/frame/navigation.h"
#include "backend/pages/overview_pages.h"
#include "backend/pages/page_setters.h"
#include "core/settings_records.h"
#include "core/software_records.h"
#include "fakes/backend_fixture.h"
#include "unit/pages/pages_checks.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::BackendHarness;
using test::Copy;
using test::PageCheck;

const std::vector<Copy<AppState>> kShellCopies = {
    {"current_page_title", &AppState::current_page_title},
    {"current_page_subtitle", &AppState::current_page_subtitle},
    {"busy_text", &AppState::status_text},
    {"memory_release_running", &AppState::manual_release_running},
    {"quick_clean_running", &AppState::quick_clean_running},
    {"update_dialog_open", &AppState::update_dialog_open},
    {"update_checking", &AppState::update_checking},
    {"update_available", &AppState::update_available},
    {"update_downloading", &AppState::update_downloading},
    {"update_mandatory", &AppState::update_mandatory},
    {"update_current_version", &AppState::current_version},
    {"update_latest_version", &AppState::latest_version},
    {"update_log", &AppState::update_changelog},
    {"update_status_text", &AppState::update_status_text},
    {"update_download_percent", &AppState::download_progress},
    {"scan_running", &AppState::scan_running},
    {"scan_progress", &AppState::scan_progress},
    {"scan_progress_text", &AppState::scan_status_text},
    {"duplicate_scope_shown", &AppState::duplicate_scope_shown},
    {"folder_picker_busy", &AppState::folder_picker_open},
    {"clean_running", &AppState::clean_running},
    {"clean_task_progress", &AppState::clean_task_progress},
    {"clean_task_text", &AppState::clean_status_text},
    {"network_info_loading", &AppState::network_info_running},
    {"network_info_tone", &AppState::network_status_level},
    {"network_diagnosing", &AppState::diagnosis_running},
    {"network_repairing", &AppState::diagnosis_repairing},
    {"dns_applying", &AppState::dns_task_running},
    {"speed_test_running", &AppState::speed_test_running},
    {"residue_dialog_open", &AppState::residue_dialog_shown},
    {"repair_confirm_open", &AppState::repair_confirm_open},
};

// The open cleanup tool page and network view, one pair a pattern, with the
// numbers the window shows for them.
constexpr std::pair<CleanupTool, int> kToolPages[] = {
    {CleanupTool::Duplicates, 5}, {CleanupTool::Junk, 1},     {CleanupTool::StartupItems, 6},
    {CleanupTool::CDrive, 3},     {CleanupTool::Registry, 2}, {CleanupTool::LargeFiles, 4},
    {CleanupTool::None, 0}};
constexpr std::pair<NetworkView, int> kNetworkViews[] = {{NetworkView::SpeedTest, 4},
                                                         {NetworkView::Dns, 3},
                                                         {NetworkView::Information, 1},
                                                         {NetworkView::Diagnosis, 2},
                                                         {NetworkView::Home, 0}};

// Icon, tone, title and subtitle of each navigation row, in slot order.
std::vector<ui::rows::NavItem> nav_rows(int active_slot) {
    std::vector<ui::rows::NavItem> rows = {
        {"overview", "概览", "系统状态与关键指标", 0, false},
        {"spark", "快捷入口", "常用位置与系统工具", 1, false},
        {"broom", "清理加速", "缓存清理与空间释放", 2, false},
        {"box", "软件卸载", "软件查看与安全卸载", 3, false},
        {"wrench", "系统修复", "系统与网络故障修复", 1, false},
        {"globe", "网络诊断", "网络诊断与测速优化", 2, false},
        {"logs", "日志", "操作记录与执行结果", 3, false},
    };
    rows[static_cast<std::size_t>(active_slot)].active = true;
    return rows;
}

TEST(ShellSetter, EveryPropertyShowsItsOwnSource) {
    const int flags = test::bool_count(kShellCopies);
    const int busy_code = flags + 1;  // running_tasks is a count; `busy` is one more two-valued figure
    for (int p = 0; p < test::patterns_for(busy_code); ++p) {
        BackendHarness h;
        auto s = h.state();
        test::give_distinct_values(*s, kShellCopies, p);
        s->running_tasks = test::code_bit(busy_code, p) ? 3 : 0;
        const int slot = p;  // a different page each pattern
        s->settings->page = kPageSlots[static_cast<std::size_t>(slot)];
        const auto [tool, tool_index] = kToolPages[static_cast<std::size_t>(p) % std::size(kToolPages)];
        const auto [view, view_index] = kNetworkViews[static_cast<std::size_t>(p) % std::size(kNetworkViews)];
        s->cleanup_tool = tool;
        s->network_view = view;
        s->repair_confirm_texts = {"确认标题", "即将执行的操作", "预期效果", "执行反馈", "注意事项"};
        const bool with_residue = p % 2 == 0;
        if (with_residue) {
            UninstallResult u;
            u.item.display_name = "Contoso 画图";
            u.residue_paths = {"/r/a", "/r/b", "/r/c"};
            u.registry_entry_remains = true;
            u.file_count = 12;
            u.total_bytes = 1536 * 1024;
            s->last_uninstall = u;
        }

        PageCheck check(*h.window);
        // The frame, and the dialogs and flags over it that refresh_all_pages
        // writes with it.
        push_shell_state(*h.window, *s);
        push_update_dialog(*h.window, *s);
        push_network_flags(*h.window, *s);
        push_residue_dialog(*h.window, *s);
        push_repair_confirmation(*h.window, *s);
        check.properties(test::copied(*s, kShellCopies));
        check.properties({
            {"current_page", slot},
            {"cleanup_tool_index", tool_index},
            {"network_view_index", view_index},
            {"busy", s->running_tasks != 0},
            {"residue_program_name", std::string(with_residue ? "Contoso 画图" : "")},
            {"residue_summary",
             std::string(with_residue ? "3 个文件/目录残留 · 1 个卸载注册表项 · 12 个文件 · 可释放 1.50 MB"
                                      : "")},
            {"residue_size", std::string(with_residue ? "1.50 MB" : "")},
            {"residue_count_text", std::string(with_residue ? "4 项" : "")},
            {"residue_paths_text", std::string(with_residue ? "/r/a\n/r/b\n/r/c" : "")},
            {"repair_confirm_title", std::string("确认标题")},
            {"repair_confirm_action", std::string("即将执行的操作")},
            {"repair_confirm_effect", std::string("预期效果")},
            {"repair_confirm_feedback", std::string("执行反馈")},
            {"repair_confirm_caution", std::string("注意事项")},
        });
        check.rows("nav_items", h.window->get_nav_items(), nav_rows(slot));
        check.covers({"push_shell_state", "push_update_dialog", "push_network_flags", "push_residue_dialog",
                      "push_repair_confirmation"});
    }
}

// A state in which every property the user can also edit differs from the
// window's initial value, so each setter writes it.
AppState edited_state() {
    AppState s = test::fresh_state();
    s.settings->auto_release_enabled = true;
    s.settings->auto_release_threshold = 61;
    s.settings->dark_mode = true;
    s.settings->minimize_to_tray = true;
    s.settings->launch_on_startup = true;
    s.settings->dns_preset = DnsPreset::Quad9;
    s.settings->dns_custom_primary = "9.9.9.9";
    s.settings->dns_custom_secondary = "149.112.112.112";
    s.software_query = "画图";
    s.software_sort_column = 2;
    s.software_sort_descending = false;
    return s;
}

// Each setter may be called on its own, outside refresh_all_pages: every
// write of a property the user edits too must happen under backend_sync, or
// the window's change tracker takes the backend's write for the user's.
TEST(PageSetters, EachWritesUserEditedPropertiesUnderBackendSyncOnItsOwn) {
    struct Setter {
        const char* name;
        PageSetter run;
    };
    const Setter setters[] = {
        {"push_shell_state", push_shell_state},
        {"push_update_dialog", push_update_dialog},
        {"push_network_flags", push_network_flags},
        {"push_residue_dialog", push_residue_dialog},
        {"push_repair_confirmation", push_repair_confirmation},
        {"push_overview_clean_summary", push_overview_clean_summary},
        {"push_system_status", push_system_status},
        {"push_overview_page", push_overview_page},
        {"push_junk_list", push_junk_list},
        {"push_cdrive_list", push_cdrive_list},
        {"push_registry_list", push_registry_list},
        {"push_large_file_list", push_large_file_list},
        {"push_duplicate_page", push_duplicate_page},
        {"push_startup_list", push_startup_list},
        {"push_software_list", push_software_list},
        {"push_log_page", push_log_page},
        {"push_network_info", push_network_info},
        {"push_network_diagnosis", push_network_diagnosis},
        {"push_dns_page", push_dns_page},
        {"push_settings", push_settings},
    };
    for (PageSetter listed : page_setters())
        EXPECT_TRUE(std::any_of(std::begin(setters), std::end(setters), [&](const Setter& t) {
            return t.run == listed;
        })) << "a setter of refresh_all_pages is missing here";

    const std::set<std::string> user_edited = test::user_edited_properties();
    std::set<std::string> written;
    for (const Setter& setter : setters) {
        BackendHarness h(edited_state());
        std::vector<std::string> unguarded;
        h.window->add_property_observer([&](ui::PropertyId id) {
            std::string name(ui::info(id).name);
            if (!user_edited.count(name)) return;
            written.insert(name);
            if (!h.window->get_backend_sync()) unguarded.push_back(name);
        });
        setter.run(*h.window, *h.state());
        EXPECT_TRUE(unguarded.empty())
            << setter.name << " writes " << testing::PrintToString(unguarded) << " outside backend_sync";
        EXPECT_FALSE(h.window->get_backend_sync()) << setter.name << " leaves backend_sync set";
    }
    // The fixture made every such property change, so each write above was seen.
    EXPECT_EQ(written, user_edited);
}

}  // namespace
}  // namespace brenvo
