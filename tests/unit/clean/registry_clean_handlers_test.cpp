#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/clean/registry_clean.h"
#include "core/log.h"
#include "fakes/backend_fixture.h"
#include "platform/registry.h"
#include "unit/clean/registry_machine.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::files_below;
using test::kUninstall;
using test::RegistryMachine;
using test::uninstall_path;
using testing::ElementsAre;

// ---- Handlers ----------------------------------------------------------

class RegistryHandlers : public RegistryMachine {
protected:
    test::BackendHarness h;
    void SetUp() override {
        h.install_handlers();
        for (const char* name : {"Alpha", "Beta"})
            entry(RegistryRoot::Hkcu, name,
                  {{"DisplayName", name},
                   {"InstallLocation", "C:\\Gone"},
                   {"UninstallString", "C:\\Gone\\u.exe"}});
    }
    std::vector<std::string> row_names() {
        std::vector<std::string> out;
        for (const auto& r : h.clean().get_registry_rows()) out.push_back(r.name + (r.selected ? "*" : ""));
        return out;
    }
};

TEST_F(RegistryHandlers, ScanShowsItsStateAndFindings) {
    {
        auto s = h.state();
        s->clean_status_text = "注册表清理完成";
        s->clean_task_progress = 1;
        s->registry_selection.insert("HKCU|x");
    }
    h.clean().fire_scan_registry();
    {
        auto s = h.state();
        EXPECT_EQ(s->cleanup_tool, CleanupTool::Registry);
        EXPECT_TRUE(s->scan_running);
        EXPECT_EQ(s->scan_status_text, "正在准备注册表扫描...");
        EXPECT_EQ(s->status_text, "正在扫描注册表...");
        EXPECT_TRUE(s->registry_selection.empty());
        EXPECT_EQ(s->clean_status_text, "注册表清理完成");  // the clean's texts stay
        EXPECT_EQ(s->clean_task_progress, 1.0f);
        EXPECT_EQ(s->running_tasks, 1u);
    }
    EXPECT_TRUE(h.shell().get_busy());
    h.clean().fire_scan_registry();  // ignored while it runs
    EXPECT_EQ(h.pending_workers(), 1u);
    h.settle();
    auto s = h.state();
    EXPECT_FALSE(s->scan_running);
    EXPECT_TRUE(s->registry_scanned);
    EXPECT_EQ(s->scan_progress, 1.0f);
    EXPECT_EQ(s->scan_status_text, "注册表扫描完成");
    EXPECT_EQ(s->status_text, "已找到 2 个可清理注册表项");
    EXPECT_EQ(s->log.front().message, "已找到 2 个可清理注册表项");
    EXPECT_EQ(s->running_tasks, 0u);
    EXPECT_THAT(row_names(), ElementsAre("Alpha", "Beta"));
    EXPECT_EQ(h.clean().get_registry_rows()[0].location, "HKCU\\" + uninstall_path("Alpha"));
}

TEST_F(RegistryHandlers, ProgressTexts) {
    h.clean().fire_scan_registry();
    const std::uint64_t id = h.state()->scan_request_id;
    struct Case {
        std::uint64_t done;
        std::string label, text;
        float progress;
    } cases[] = {
        {0, "正在准备扫描注册表...", "正在扫描 正在准备扫描注册表...（1/3)", 0.0f},
        {1, "HKEY_LOCAL_MACHINE", "正在扫描 HKEY_LOCAL_MACHINE（2/3)", 1.0f / 3},
        {2, "HKEY_CURRENT_USER", "正在扫描 HKEY_CURRENT_USER（3/3)", 2.0f / 3},
        {3, "正在汇总注册表扫描结果...", "正在整理扫描结果...", 1.0f},
    };
    for (const auto& c : cases) {
        auto s = h.state();
        apply_registry_scan_progress(*s, *h.window, ProgressReport{id, c.done, 3, c.label});
        EXPECT_EQ(s->scan_status_text, c.text);
        EXPECT_FLOAT_EQ(s->scan_progress, c.progress);
    }
    auto s = h.state();
    apply_registry_scan_progress(*s, *h.window, ProgressReport{id + 1, 1, 3, "stale"});
    EXPECT_EQ(s->scan_status_text, "正在整理扫描结果...");
}

TEST_F(RegistryHandlers, NothingFoundStopAndFailure) {
    ASSERT_EQ(store_->delete_tree(RegistryRoot::Hkcu, kUninstall), 0);
    h.clean().fire_scan_registry();
    h.settle();
    EXPECT_EQ(h.state()->status_text, "未发现可清理的注册表项");

    h.clean().fire_scan_registry();
    h.clean().fire_stop_scan();
    EXPECT_EQ(h.state()->status_text, "注册表扫描已取消");
    h.settle();
    EXPECT_EQ(h.state()->status_text, "注册表扫描已取消");  // the late result is dropped
    EXPECT_EQ(h.state()->running_tasks, 0u);

    h.set_thread_mode(test::BackendHarness::Threads::Failing);
    h.clean().fire_scan_registry();
    auto s = h.state();
    EXPECT_EQ(s->scan_status_text, "注册表扫描失败");
    EXPECT_EQ(s->log.front().message, "注册表扫描失败：" + h.thread_error);
    EXPECT_FALSE(s->scan_running);
    EXPECT_EQ(s->running_tasks, 0u);
}

TEST_F(RegistryHandlers, SelectionAndCleanOfTickedOrAllRows) {
    h.clean().fire_clean_registry();
    EXPECT_EQ(h.state()->status_text, "没有可清理的注册表项");
    EXPECT_EQ(h.state()->log.front().message, "检查到没有可清理的注册表项");
    EXPECT_EQ(h.pending_workers(), 0u);

    h.clean().fire_scan_registry();
    h.settle();
    h.clean().fire_toggle_registry_item(1, true);
    h.clean().fire_toggle_registry_item(2, true);   // outside the list
    h.clean().fire_toggle_registry_item(-1, true);  // outside the list
    EXPECT_THAT(row_names(), ElementsAre("Alpha", "Beta*"));
    h.clean().fire_select_all_registry(true);
    EXPECT_THAT(row_names(), ElementsAre("Alpha*", "Beta*"));
    h.clean().fire_select_all_registry(false);
    h.clean().fire_toggle_registry_item(1, true);

    h.clean().fire_clean_registry();
    {
        auto s = h.state();
        EXPECT_TRUE(s->clean_running);
        EXPECT_EQ(s->clean_status_text, "正在清理注册表...");
        EXPECT_EQ(s->cleanup_tool, CleanupTool::Registry);
    }
    h.settle();
    {
        auto s = h.state();
        EXPECT_FALSE(s->clean_running);
        EXPECT_EQ(s->clean_task_progress, 1.0f);
        EXPECT_EQ(s->clean_status_text, "注册表清理完成");
        EXPECT_EQ(s->status_text, "已清理 1 个注册表项，跳过 0 个，失败 0 个");
        EXPECT_EQ(s->log.front().message, s->status_text);
        EXPECT_TRUE(s->registry_selection.empty());
        EXPECT_EQ(s->running_tasks, 0u);
    }
    EXPECT_THAT(row_names(), ElementsAre("Alpha"));
    EXPECT_FALSE(key_exists(RegistryRoot::Hkcu, uninstall_path("Beta")));
    EXPECT_TRUE(key_exists(RegistryRoot::Hkcu, uninstall_path("Alpha")));

    // Nothing ticked: every listed finding; one that is gone by now is skipped.
    {
        auto s = h.state();
        s->registry_items.push_back({"Ghost", "HKCU", uninstall_path("Ghost"), "安装目录与卸载程序均不存在"});
    }
    h.clean().fire_clean_registry();
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已清理 1 个注册表项，跳过 1 个，失败 0 个");
    EXPECT_TRUE(h.state()->registry_items.empty());
    EXPECT_EQ(files_below(backups()).size(), 2u);
}

TEST_F(RegistryHandlers, ACleanWhereEveryKeyFails) {
    {
        auto s = h.state();
        s->registry_items = {{"A", "HKLM64", uninstall_path("A"), "r"},
                             {"B", "HKLM32", uninstall_path("B"), "r"}};
        s->registry_selection = {"HKLM64|" + uninstall_path("A"), "HKLM32|" + uninstall_path("B")};
    }
    entry(RegistryRoot::Hklm64, "A", {});
    entry(RegistryRoot::Hklm32, "B", {});
    elevated_ = false;
    h.clean().fire_clean_registry();
    h.settle();
    auto s = h.state();
    EXPECT_EQ(s->clean_status_text, "注册表清理失败");
    EXPECT_EQ(s->clean_task_progress, 0.0f);
    EXPECT_EQ(s->status_text, "清理注册表失败");
    EXPECT_EQ(s->log.front().level, "ERROR");
    EXPECT_EQ(s->log.front().message, "清理注册表失败：清理失败 2 个");
    EXPECT_EQ(s->registry_items.size(), 2u);  // a failed run keeps its findings and ticks
    EXPECT_EQ(s->registry_selection.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(backups()));
}

TEST_F(RegistryHandlers, CleanProgress) {
    auto s = h.state();
    apply_registry_clean_progress(*s, *h.window, ProgressReport{std::nullopt, 1, 4, "Alpha"});
    EXPECT_FLOAT_EQ(s->clean_task_progress, 0.25f);
    EXPECT_EQ(s->clean_status_text, "Alpha");
    apply_registry_clean_progress(*s, *h.window, ProgressReport{std::nullopt, 0, 0, "清理完成"});
    EXPECT_FLOAT_EQ(s->clean_task_progress, 1.0f);
}

}  // namespace
}  // namespace brenvo
