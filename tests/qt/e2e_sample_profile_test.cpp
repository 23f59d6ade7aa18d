// The sample profile scripts/run starts the program on, end to end: the
// one-click clean takes its junk into the quarantine and nothing else, the
// fixture uninstaller removes its program and the residue clean its leftover
// folder, and a Run value is switched off through its StartupApproved state,
// each through the window's own callbacks, checked on the files, the
// quarantine and the registry store afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/startup/startup_items.h"
#include "e2e_support.h"
#include "fakes/sample_profile.h"
#include "platform/registry.h"
#include "support.h"
#include "system/software_inventory.h"

namespace brenvo::test {
namespace {

// The manifest lines of `kind`, by the path they moved.
std::vector<std::string> moved_of_kind(EndToEndApp& app, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& line : app.manifest_lines()) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("kind", "") == kind) out.push_back(j.value("original_path", ""));
    }
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(SampleProfileEndToEnd, OneClickCleanUninstallWithResidueAndStartupSwitch) {
    EndToEndApp app;
    SampleProfile sample;
    ASSERT_EQ(fill_sample_profile(app.layout(), app.admin_registry(), test_tool("fake_uninstaller"), &sample),
              "");
    const std::filesystem::path user = app.profile();
    const std::filesystem::path kept[] = {
        user / "Downloads" / "系统镜像.iso", user / "Documents" / "照片备份" / "IMG_0412.jpg",
        user / "Music" / "周末歌单.mp3", app.local("C:\\Program Files\\蓝鲸压缩")};

    ASSERT_TRUE(app.start());
    app.window()->resize(1280, 800);
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_overview_junk_location_text() != "--"; }))
        << "the start-up analysis never finished";

    // ---- The one-click clean: every junk file moves into the quarantine.
    app.port().fire_scan_and_clean_junk();
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_quick_clean_running(); }, 30000));
    const std::vector<std::string> junk = moved_of_kind(app, "junk-clean");
    for (const auto& file : sample.junk_files) {
        SCOPED_TRACE(file.string());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(contains(junk, file.string())) << "its manifest line";
    }
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p << " is not junk";

    // ---- Uninstall: the fixture uninstaller runs, the residue is cleaned.
    app.port().fire_switch_page(3);
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_software_rows().size() == 6; }))
        << app.port().get_software_rows().size();
    int row = -1;
    const auto& programs = app.port().get_software_rows();
    for (int i = 0; i < static_cast<int>(programs.size()); ++i)
        if (programs[static_cast<std::size_t>(i)].name == sample.uninstallable_name) row = i;
    ASSERT_GE(row, 0);
    app.port().fire_uninstall_software(row);
    ASSERT_TRUE(app.wait_until([&] { return app.port().get_residue_dialog_open(); }, 30000))
        << app.port().get_busy_text();
    EXPECT_FALSE(std::filesystem::exists(sample.uninstallable_folder));
    const std::string entry = std::string(kUninstallKeyPath) + "\\" + sample.uninstallable_key;
    EXPECT_EQ(app.registry().check_key(RegistryRoot::Hkcu, entry, RegistryAccess::Read), 2)
        << "the uninstaller removed its entry from the store";
    ASSERT_TRUE(std::filesystem::exists(sample.uninstallable_leftover / "settings.ini"));
    app.port().fire_clean_uninstall_residue();
    ASSERT_TRUE(app.wait_until([&] { return !app.port().get_residue_dialog_open(); }, 30000))
        << app.port().get_busy_text();
    EXPECT_FALSE(std::filesystem::exists(sample.uninstallable_leftover));
    EXPECT_TRUE(contains(moved_of_kind(app, "uninstall-residual"), sample.uninstallable_leftover.string()));
    for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;

    // ---- Startup: every Run key of every view and both folders are listed;
    // one Run value is switched off through its StartupApproved state.
    app.port().fire_switch_page(2);
    app.port().fire_load_startup_items();
    const std::vector<std::string> expected = {
        "晴空笔记同步", "云盘助手",     "清理临时安装", "公司门户",         "蓝鲸压缩托盘",
        "驱动安装收尾", "安全策略代理", "星图看图更新", "星图看图首次设置", "旧版打印服务",
        "极速播放器",   "桌面便签",     "蓝鲸压缩助手"};
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& it : app.port().get_startup_rows()) out.push_back(it.name);
        std::sort(out.begin(), out.end());
        return out;
    };
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_TRUE(app.wait_until([&] { return names() == sorted; })) << testing::PrintToString(names());
    row = -1;
    const auto& items = app.port().get_startup_rows();
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[static_cast<std::size_t>(i)].name == sample.run_value_name) row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(items[static_cast<std::size_t>(row)].enabled);
    app.port().fire_set_startup_item_enabled(row, false);
    ASSERT_TRUE(app.wait_until([&] {
        for (const auto& it : app.port().get_startup_rows())
            if (it.name == sample.run_value_name) return !it.enabled;
        return false;
    })) << app.port().get_busy_text();
    auto state = app.registry().query_value(RegistryRoot::Hkcu, kApprovedRunSubkey, sample.run_value_name);
    ASSERT_EQ(state.error, 0);
    ASSERT_EQ(state.value.data.size(), 12u);
    EXPECT_EQ(state.value.data[0], 0x03);
    auto run = app.registry().query_value(RegistryRoot::Hkcu, kRunSubkey, sample.run_value_name);
    ASSERT_EQ(run.error, 0) << "the Run value itself stays";
    EXPECT_EQ(run.value.data, reg_sz_data(sample.run_value_command));
}

}  // namespace
}  // namespace brenvo::test
