#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_items.h"
#include "core/log.h"
#include "fakes/backend_fixture.h"
#include "fakes/recording_shell.h"
#include "fakes/startup_profile.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "support.h"
#include "unit/startup/startup_items_fixture.h"
#include "window/ports/clean.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::kDisabledBytes;
using test::write_file;
using ::testing::ElementsAre;

class StartupPageTest : public test::BackendTest {
protected:
    void SetUp() override {
        set_shell_for_testing(&shell);
#ifdef _WIN32
        // Windows starts Explorer itself where this machine's shell opens.
        register_program_standin("explorer", [this](const std::vector<std::string>& args) {
            shell.calls.push_back({"open", args.size() == 1 ? args.front() : "unexpected arguments"});
            return ProcessResult{};
        });
#endif
        h.install_handlers();
    }
    void TearDown() override {
        set_shell_for_testing(nullptr);
        unregister_program_standin("explorer");
    }
    void load() {
        h.clean().fire_load_startup_items();
        h.settle();
    }
    std::string last_log() {
        return h.state()->log.front().level + " " + h.state()->log.front().message;
    }

    test::StartupProfile p;
    test::RecordingShell shell;
};

TEST_F(StartupPageTest, LoadSwitchAndReload) {
    load();
    EXPECT_EQ(h.state()->status_text, "未发现启动项");
    EXPECT_TRUE(h.state()->startup_loaded);

    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "Tool", "tool.exe");
    write_file(p.user_startup() / "App.lnk", "shortcut");
    h.clean().fire_load_startup_items();
    EXPECT_EQ(h.state()->running_tasks, 1u);
    EXPECT_TRUE(h.shell().get_busy());
    EXPECT_EQ(h.shell().get_busy_text(), "正在加载启动项...");
    EXPECT_EQ(h.state()->cleanup_tool, CleanupTool::StartupItems);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已加载 2 个启动项");
    EXPECT_EQ(last_log(), "INFO 已加载 2 个启动项");
    EXPECT_EQ(h.state()->running_tasks, 0u);
    ASSERT_EQ(h.clean().get_startup_rows().size(), 2u);

    // Row 1 is the Run value (names sort App, Tool).
    h.clean().fire_set_startup_item_enabled(1, false);
    EXPECT_EQ(h.shell().get_busy_text(), "正在更新启动项...");
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已禁用启动项：Tool");
    EXPECT_EQ(p.bytes(RegistryRoot::Hkcu, kApprovedRunSubkey, "Tool"), kDisabledBytes);
    EXPECT_EQ(h.clean().get_startup_rows()[1].state_text, "已禁用");

    h.clean().fire_set_startup_item_enabled(1, false);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "Tool 状态未变化");
    EXPECT_EQ(h.clean().get_startup_rows().size(), 2u);
    h.clean().fire_set_startup_item_enabled(7, true);  // no such row
    EXPECT_EQ(h.state()->running_tasks, 0u);
    EXPECT_EQ(h.threads_started(), 4u);
}

TEST_F(StartupPageTest, FailedSwitchKeepsTheList) {
    p.set_text(RegistryRoot::Hklm64, kRunSubkey, "Tool", "tool.exe");
    load();
    ElevatedStartupOptions options;
    options.executable = [] { return std::variant<std::string, OsError>(OsError{oserr::kFileNotFound}); };
    set_elevated_startup_options_for_testing(options);
    h.clean().fire_set_startup_item_enabled(0, false);
    h.settle();
    set_elevated_startup_options_for_testing(std::nullopt);
    EXPECT_EQ(h.state()->status_text, "启动项更新失败");
    EXPECT_EQ(last_log(), "ERROR 启动项更新失败：获取程序路径失败：" + os_error_text(oserr::kFileNotFound));
    ASSERT_EQ(h.state()->startup_items.size(), 1u);
    EXPECT_TRUE(h.state()->startup_items[0].enabled);
    EXPECT_EQ(h.state()->running_tasks, 0u);
}

TEST_F(StartupPageTest, OpenLocation) {
    // A drive of its own: on Windows the test's own folders lie on C:.
    p.env.map_drive('Q', p.dir / "q");
    write_file(p.dir / "q" / "Tools" / "tool.exe", "");
    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "A Tool", "\"Q:\\Tools\\tool.exe\" /q");
    p.set_text(RegistryRoot::Hkcu, kRunSubkey, "B Gone", "Q:\\Gone\\gone.exe");
    StartupFolderBackup r{"00000000000000dd", "C File", "当前用户启动文件夹",
                          (p.user_startup() / "c.lnk").string(),
                          (p.disabled_dir() / "00000000000000dd-c.lnk").string()};
    write_file(p.disabled_dir() / "00000000000000dd.json", *serialize_startup_folder_backup(r).json);
    write_file(p.disabled_dir() / "00000000000000dd-c.lnk", "");
    load();
    ASSERT_EQ(h.state()->startup_items.size(), 3u);

    h.clean().fire_open_startup_location(0);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已打开启动项位置：A Tool");
    EXPECT_EQ(last_log(), "INFO 已打开启动项位置：A Tool");
    h.clean().fire_open_startup_location(1);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "打开启动项位置失败");
    EXPECT_EQ(last_log(), "ERROR 打开启动项位置失败：未找到可打开的位置");
    // A disabled file in the file store: its folder there.
    h.clean().fire_open_startup_location(2);
    h.settle();
    EXPECT_EQ(h.state()->status_text, "已打开启动项位置：C File");
    h.clean().fire_open_startup_location(3);
    h.settle();
    EXPECT_THAT(shell.opened(),
                ElementsAre("open " + (p.dir / "q" / "Tools").string(), "open " + p.disabled_dir().string()));
}

}  // namespace
}  // namespace brenvo
