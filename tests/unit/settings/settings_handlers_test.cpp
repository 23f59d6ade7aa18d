#include "backend/settings/settings_handlers.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#ifdef _WIN32
#include "fakes/sandbox_registry.h"
#else
#include "platform/linux/registry_store.h"
#endif
#include "platform/os_error.h"
#include "support.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

struct SettingsHandlers : ::testing::Test {
    test::TempDir dir;
#ifdef _WIN32
    test::SandboxRegistry reg;
#else
    RegistryStore reg{dir / "registry.json"};
#endif
    test::BackendHarness h;
    SettingsHandlers() {
        set_registry_for_testing(&reg);
        h.state()->settings_path = dir / "cfg" / "brenvo" / "settings.json";
    }
    ~SettingsHandlers() override {
        wait_for_settings_saves();
        set_registry_for_testing(nullptr);
    }
    std::string status() {
        return h.state()->status_text;
    }
    std::string last_log() {
        return h.state()->log.front().level + " " + h.state()->log.front().message;
    }
    std::optional<SettingsData> saved() {
        wait_for_settings_saves();
        return parse_settings(test::read_file(h.state()->settings_path));
    }
};

TEST_F(SettingsHandlers, ChangeCopiesTheDialogAndSavesTheFile) {
    h.shell().set_auto_release_enabled(true);
    h.shell().set_auto_release_threshold(300);  // only its low 8 bits are kept
    h.shell().set_dark_mode(true);
    h.shell().set_tray_on_close(true);
    on_settings_changed(h.backend);
    EXPECT_EQ(status(), "设置已更新");
    EXPECT_EQ(last_log(), "INFO 已更新设置");
    auto file = saved();
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->auto_release_enabled);
    EXPECT_EQ(file->auto_release_threshold, 44);
    EXPECT_TRUE(file->dark_mode);
    EXPECT_TRUE(file->minimize_to_tray);
    EXPECT_EQ(h.shell().get_busy_text(), "设置已更新");
}

TEST_F(SettingsHandlers, FailedSaveDoesNotLeaveSavedStanding) {
    fail_next_settings_writes_for_testing(112);
    on_apply_settings(h.backend);
    EXPECT_EQ(status(), "设置已保存");
    wait_for_settings_saves();
    h.settle();
    EXPECT_EQ(status(), "设置保存失败");
    EXPECT_EQ(h.state()->log.front().level, "ERROR");
    EXPECT_EQ(h.state()->log.front().message.rfind("设置保存失败：", 0), 0u);
    EXPECT_EQ(h.shell().get_busy_text(), "设置保存失败");
}

TEST_F(SettingsHandlers, WriterThatCannotStartFailsTheSaveAndLaterSavesStillWork) {
    fail_next_settings_writer_starts_for_testing();
    h.shell().set_dark_mode(true);
    on_settings_changed(h.backend);  // must not throw into the UI handler
    h.settle();
    EXPECT_EQ(status(), "设置保存失败");
    EXPECT_EQ(last_log().rfind("ERROR 设置保存失败：", 0), 0u) << last_log();
    EXPECT_FALSE(std::filesystem::exists(h.state()->settings_path));

    on_apply_settings(h.backend);
    h.settle();
    EXPECT_EQ(status(), "设置已保存");
    auto file = saved();
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->dark_mode);
}

TEST_F(SettingsHandlers, StartWithWindowsOnAndOff) {
    h.shell().set_launch_on_startup(true);
    set_autostart(h.backend);
    EXPECT_EQ(status(), "已开启开机启动");
    EXPECT_TRUE(h.state()->settings->launch_on_startup);
    EXPECT_TRUE(autostart_value_present());
    ASSERT_TRUE(saved());
    EXPECT_TRUE(saved()->launch_on_startup);

    h.shell().set_launch_on_startup(false);
    set_autostart(h.backend);
    EXPECT_EQ(last_log(), "INFO 已关闭开机启动");
    EXPECT_FALSE(autostart_value_present());
    // Off again with the value already gone still succeeds.
    set_autostart(h.backend);
    EXPECT_EQ(status(), "已关闭开机启动");
}

TEST_F(SettingsHandlers, RegistryRefusalKeepsTheOldStateAndTheSwitch) {
    reg.fail_next_operations(RegistryRoot::Hkcu, kRunKeyPath, 5, 10);
    h.shell().set_launch_on_startup(true);
    set_autostart(h.backend);
    EXPECT_EQ(status(), "开机启动设置失败");
#ifdef _WIN32
    EXPECT_EQ(last_log(), "ERROR 开机启动设置失败：" + os_error_text(oserr::kAccessDenied));
#else
    EXPECT_EQ(last_log(), "ERROR 开机启动设置失败：拒绝访问。 (os error 5)");
#endif
    EXPECT_FALSE(h.state()->settings->launch_on_startup);
    EXPECT_FALSE(h.shell().get_launch_on_startup());  // the switch goes back
    wait_for_settings_saves();
    EXPECT_FALSE(std::filesystem::exists(h.state()->settings_path));
}

}  // namespace
}  // namespace brenvo
