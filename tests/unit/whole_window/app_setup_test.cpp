#include "backend/wiring/app_setup.h"

#include <gtest/gtest.h>

#include "backend/repair/repair_catalogue.h"
#include "core/manual_event_loop.h"
#include "core/settings.h"
#include "core/settings_records.h"
#include "core/version.h"
#include "fakes/fake_native_window.h"
#include "fakes/test_registry.h"
#include "platform/known_folders.h"
#include "platform/win_env.h"
#include "support.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

class NoTray : public TrayFacility {
public:
    std::unique_ptr<TrayIcon> create(const TrayMenu&, std::shared_ptr<TrayChannel>, std::string* e) override {
        *e = "no tray host";
        return nullptr;
    }
};

struct AppSetupTest : ::testing::Test {
    test::TempDir dir;
    WindowsEnvironment env;  // drive C is the folder, holding every known folder
    KnownFolderTable folders;
    test::TestRegistry reg{dir / "registry.json"};
    ManualEventLoop loop;
    std::shared_ptr<ui::MainWindow> window = std::make_shared<ui::MainWindow>();
    std::shared_ptr<test::FakeNativeWindow> native = std::make_shared<test::FakeNativeWindow>();
    NoTray tray;
    std::vector<std::int64_t> thread_starts;

    AppSetupTest() {
        folders.set(KnownFolder::RoamingAppData, dir / "roaming");
        folders.set(KnownFolder::LocalAppData, dir / "local");
        folders.set(KnownFolder::Documents, dir / "docs");
        std::filesystem::create_directories(dir / "docs");
        set_known_folders_for_testing(&folders);
#ifndef _WIN32
        env.map_drive('C', dir.path());  // the profile's drive, on this machine
#endif
        set_windows_environment_for_testing(&env);
        set_registry_for_testing(&reg);
    }
    ~AppSetupTest() override {
        wait_for_settings_saves();
        set_registry_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
        set_known_folders_for_testing(nullptr);
    }
    AppRuntime setup() {
        AppSetupInput in;
        in.window = window;
        in.loop = &loop;
        in.native_window = native;
        in.tray = &tray;
        in.start_shortcut_poller = false;
        // Record when each worker would start; none runs.
        in.thread_starter = [this](std::function<void()>, std::string&) {
            thread_starts.push_back(loop.now_ms());
            return true;
        };
        return app_setup(in);
    }
    void write_settings(const std::string& page, bool launch) {
        SettingsData s;
        s.page = *page_from_name(page);
        s.launch_on_startup = launch;
        test::write_file(dir / "roaming" / "brenvo" / "settings.json", serialize_settings(s));
    }
};

TEST_F(AppSetupTest, FixedListsFirstRenderAndHandlers) {
    AppRuntime rt = setup();
    EXPECT_EQ(window->get_app_version(), kCurrentVersion);
    EXPECT_EQ(window->get_tool_tiles().size(), 12u);
    EXPECT_EQ(window->get_tool_tiles()[2].title, "控制面板");
    EXPECT_EQ(window->get_repair_actions().size(), repair_catalogue().size());
    EXPECT_EQ(window->get_repair_actions()[0].description, "刷新本机 DNS 缓存，适合解析异常");
    EXPECT_EQ(window->get_software_sort_options(),
              (std::vector<std::string>{"最近安装", "软件名称", "软件大小"}));
    ASSERT_EQ(window->get_dns_preset_names().size(), 7u);
    EXPECT_EQ(window->get_dns_preset_names()[4], "阿里 223.5.5.5");
    EXPECT_EQ(window->get_busy_text(), "就绪");
    EXPECT_EQ(window->get_nav_items().size(), 7u);
    EXPECT_TRUE(window->has_scan_junk_handler());
    EXPECT_TRUE(window->has_close_window_handler());
    EXPECT_EQ(rt.backend.state.lock()->log.front().message, "Brenvo 已启动");
    EXPECT_EQ(rt.backend.state.lock()->settings_path, dir / "roaming" / "brenvo" / "settings.json");
    EXPECT_FALSE(rt.shell->has_tray_icon());
    const auto& scopes = rt.backend.state.lock()->scan_locations;
    EXPECT_NE(std::find(scopes.begin(), scopes.end(), dir / "docs"), scopes.end());
    EXPECT_FALSE(window->get_duplicate_scan_folders().empty());
    EXPECT_EQ(native->corners, CornerPreference::Round);
    // Nothing is written at start-up.
    EXPECT_FALSE(std::filesystem::exists(dir / "roaming" / "brenvo" / "settings.json"));
}

#ifndef _WIN32
// The profile's environment file that the start left out is said in the log,
// where the user sees it, not on standard error alone.
TEST_F(AppSetupTest, AnEnvironmentFileLeftOutAtTheStartIsAWarningInTheLog) {
    const test::ScopedEnvironmentVariable xdg("XDG_DATA_HOME", (dir / "data").string());
    WindowsEnvironment process_table;
    set_windows_environment_for_testing(&process_table);
    test::write_file(windows_environment_file(), std::string((1u << 20) + 1, ' '));
    const std::optional<std::string> problem = load_windows_environment();
    ASSERT_TRUE(problem.has_value());
    {
        AppRuntime rt = setup();
        auto s = rt.backend.state.lock();
        // Right after the start's own line; the default scope's refusals of
        // folders outside the (now missing) drives may follow it.
        ASSERT_GE(s->log.size(), 2u);
        const LogEntry& warn = s->log[s->log.size() - 2];
        EXPECT_EQ(warn.level, "WARN");
        EXPECT_EQ(warn.message, "已忽略 Windows 环境表 " + windows_environment_file().string() +
                                    "：文件大于 1 MB，不是一个环境变量表");
        EXPECT_EQ(s->log.back().message, "Brenvo 已启动");
    }
    const auto rows = window->get_log_rows();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) {
        return row.level == "WARN" && row.message.rfind("已忽略 Windows 环境表 ", 0) == 0;
    }));
    // Read the next time: nothing to say.
    std::filesystem::remove(windows_environment_file());
    EXPECT_EQ(load_windows_environment(), std::nullopt);
    set_windows_environment_for_testing(nullptr);
}
#endif

// The default scope holds no known folder outside the profile's drives; the
// log says which one was left out.
TEST_F(AppSetupTest, DefaultScopeLeavesOutKnownFoldersOutsideTheProfile) {
#ifdef _WIN32
    GTEST_SKIP() << "every folder lies on a drive on Windows";
#endif
    env.map_drive('C', dir / "docs");
    std::filesystem::create_directories(dir / "pics");
    folders.set(KnownFolder::Pictures, dir / "pics");
    AppRuntime rt = setup();
    auto s = rt.backend.state.lock();
    EXPECT_EQ(s->scan_locations, std::vector<std::filesystem::path>{dir / "docs"});
    const std::string warn = "已跳过默认扫描位置：该位置 " + test::text(dir / "pics") +
                             " 不在 Windows 配置的磁盘中（C 盘：" + test::text(dir / "docs") + "）";
    EXPECT_TRUE(std::any_of(s->log.begin(), s->log.end(),
                            [&](const LogEntry& e) { return e.level == "WARN" && e.message == warn; }));
}

TEST_F(AppSetupTest, StartPageCorrectedAndRunValueWins) {
    write_settings("Dns", false);
    ASSERT_EQ(write_autostart_value(true, "/opt/brenvo/brenvo"), std::nullopt);
    AppRuntime rt = setup();
    EXPECT_EQ(rt.backend.state.lock()->settings->page, Page::Network);
    EXPECT_EQ(window->get_current_page(), 5);
    EXPECT_TRUE(window->get_launch_on_startup());
    EXPECT_FALSE(
        parse_settings(test::read_file(dir / "roaming" / "brenvo" / "settings.json"))->launch_on_startup);
}

TEST_F(AppSetupTest, StartupOneShotsRunOnceInTimeOrder) {
    AppRuntime rt = setup();
    loop.advance(31);
    EXPECT_TRUE(thread_starts.empty());
    loop.advance(1);
    ASSERT_EQ(thread_starts.size(), 1u);  // the first status sample
    EXPECT_EQ(thread_starts[0], 32);
    loop.advance(500 - 32);
    EXPECT_TRUE(rt.backend.state.lock()->update_check_requested);  // the silent check has started
    loop.advance(6000);
    // Status at 32 and 900, the DNS read at 180, the update check at 500
    // (once), the analysis at 1400 and the launch report at 5000; the later
    // update ticks find the check requested and do nothing.
    std::vector<std::int64_t> expected{32, 180, 500, 900, 1400, 5000};
    EXPECT_EQ(thread_starts, expected);
}

TEST_F(AppSetupTest, EachStartupOneShotFiresAtItsDelay) {
    // Each one-shot probed a millisecond short of its delay and at it: the
    // workers by their start, the update ticks by the check they ask for,
    // which they do only while none has been asked for, so that flag is
    // cleared before each of them.
    struct Shot {
        std::int64_t at;
        const char* what;
        bool update_tick;
    };
    const Shot shots[] = {{32, "first status sample", false},       {180, "DNS read", false},
                          {500, "first update tick", true},         {900, "periodic status sample", false},
                          {1400, "temporary-file analysis", false}, {1500, "second update tick", true},
                          {3500, "third update tick", true},        {5000, "launch report", false}};
    AppRuntime rt = setup();
    auto requested = [&] { return rt.backend.state.lock()->update_check_requested; };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.what);
        if (shot.update_tick) rt.backend.state.lock()->update_check_requested = false;
        loop.advance(shot.at - 1 - loop.now_ms());
        const std::size_t before = thread_starts.size();
        EXPECT_FALSE(shot.update_tick && requested());
        loop.advance(1);
        if (shot.update_tick) {
            EXPECT_TRUE(requested());
            continue;
        }
        ASSERT_EQ(thread_starts.size(), before + 1);
        EXPECT_EQ(thread_starts.back(), shot.at);
    }
}

TEST_F(AppSetupTest, SoftwarePageAtStartLoadsTheListAfter220ms) {
    write_settings("Uninstall", false);
    AppRuntime rt = setup();
    loop.advance(219);
    const std::vector<std::int64_t> before{32, 180};
    EXPECT_EQ(thread_starts, before);
    loop.advance(1);
    const std::vector<std::int64_t> at{32, 180, 220};
    EXPECT_EQ(thread_starts, at);
}

}  // namespace
}  // namespace brenvo
