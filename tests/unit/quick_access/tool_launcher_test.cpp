#include "backend/quick_access/tool_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "fakes/backend_fixture.h"
#include "fakes/fake_program.h"
#include "fakes/fake_system.h"
#include "fakes/recording_shell.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/win_env.h"
#include "window/ports/log.h"
#include "window/ports/overview.h"
#include "window/ports/quick_access.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

struct ToolLauncher : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    test::RecordingShell shell;
    WindowsEnvironment env;
    ToolLauncher() {
        set_shell_for_testing(&shell);
        set_windows_environment_for_testing(&env);
        h.install_handlers();
    }
    ~ToolLauncher() override {
        set_shell_for_testing(nullptr);
        set_windows_environment_for_testing(nullptr);
    }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
};

TEST_F(ToolLauncher, EachTileOpensItsProgramOrConsole) {
    fake.install({"explorer.exe", "control.exe", "taskmgr.exe", "mmc.exe", "rundll32.exe"});
    struct Case {
        int tile;
        const char* program;  // empty: the console path goes to the shell
        Args args;
        const char* console;  // file name under the system folder
        const char* title;
    } cases[] = {
        {0, "explorer.exe", {"shell:Fonts"}, "", "字体文件夹"},
        {1, "explorer.exe", {"C:\\Windows\\System32\\drivers\\etc"}, "", "Hosts 目录"},
        {2, "control.exe", {}, "", "控制面板"},
        {3, "control.exe", {"ncpa.cpl"}, "", "网络连接"},
        {4, "", {}, "diskmgmt.msc", "磁盘管理"},
        {5, "taskmgr.exe", {}, "", "任务管理器"},
        {6, "explorer.exe", {"shell:startup"}, "", "启动项文件夹"},
        {7, "mmc.exe", {"services.msc"}, "", "服务管理"},
        {8, "control.exe", {"appwiz.cpl"}, "", "程序和功能"},
        {9, "", {}, "devmgmt.msc", "设备管理器"},
        {10, "control.exe", {"schedtasks"}, "", "任务计划程序"},
        {11, "rundll32.exe", {"sysdm.cpl,EditEnvironmentVariables"}, "", "环境变量"},
        {12, "control.exe", {}, "", "控制面板"},
        {-1, "control.exe", {}, "", "控制面板"},
    };
    struct Root {
        std::optional<std::string> system_root;
        const char* folder;
    } roots[] = {{"D:\\W", "D:\\W\\System32\\"}, {std::nullopt, "C:\\Windows\\System32\\"}};
    for (const Root& root : roots) {
        env.clear();
        if (root.system_root) env.set("SystemRoot", *root.system_root);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.tile) + " " + root.folder);
            fake.clear_calls();
            shell.calls.clear();
            h.quick_access().fire_launch_tool(c.tile);
            if (*c.program) {
                auto calls = fake.calls();
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].program, c.program);
                EXPECT_EQ(calls[0].args, c.args);
                EXPECT_TRUE(shell.calls.empty());
            } else {
                EXPECT_TRUE(fake.calls().empty());
                ASSERT_EQ(shell.calls.size(), 1u);
                EXPECT_EQ(shell.calls[0].verb, "open");
                EXPECT_EQ(shell.calls[0].file, std::string(root.folder) + c.console);
                EXPECT_EQ(shell.calls[0].parameters, "");
                EXPECT_EQ(shell.calls[0].directory, "");
                EXPECT_EQ(shell.calls[0].show, kSwShowNormal);
            }
            EXPECT_EQ(h.state()->status_text, std::string("已打开") + c.title);
            EXPECT_EQ(last_log(), std::string("INFO 已打开") + c.title);
            EXPECT_EQ(h.shell().get_busy_text(), std::string("已打开") + c.title);
        }
    }
}

TEST_F(ToolLauncher, SystemRootThatIsNotTextFallsBackToTheDefaultFolder) {
    env.set("SystemRoot", "D:\\\xff\xfe");
    h.quick_access().fire_launch_tool(9);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, "C:\\Windows\\System32\\devmgmt.msc");
}

TEST_F(ToolLauncher, MissingProgramIsReportedWithTheSystemsError) {
    test::make_next_windows_program_missing();
    h.quick_access().fire_launch_tool(3);
    const std::string failure = "打开快捷入口失败：" + os_error_text(oserr::kFileNotFound);
    EXPECT_EQ(h.state()->status_text, "打开快捷入口失败");
    EXPECT_EQ(last_log(), "ERROR " + failure);
    EXPECT_EQ(h.shell().get_busy_text(), "打开快捷入口失败");
    ASSERT_FALSE(h.log().get_log_rows().empty());
    EXPECT_EQ(h.log().get_log_rows()[0].message, failure);
}

TEST_F(ToolLauncher, ShellRefusalNamesTheToolAndTheShellsValue) {
    shell.answer = {2, 2};
    h.quick_access().fire_launch_tool(4);
    EXPECT_EQ(h.state()->status_text, "打开快捷入口失败");
    EXPECT_EQ(last_log(), "ERROR 打开快捷入口失败：打开磁盘管理失败，ShellExecuteW=2");
}

// ---- Task Manager's performance page

constexpr ForeignWindow kTaskManager = 0x51;
constexpr ForeignWindow kOtherWindow = 0x77;

class FakeWindowInput : public WindowInput {
public:
    int appears_at_try = 1;  // find_window call from which the window exists; 0: never
    ScreenRect rect{100, 200, 900, 800};
    std::uint32_t dpi = 96;
    bool foreground_ok = true;
    std::optional<ForeignWindow> under_point = kTaskManager;
    ScreenPoint cursor{500, 400};
    bool cursor_readable = true;

    int finds = 0;
    std::vector<ScreenPoint> cursor_moves;
    std::vector<ScreenPoint> clicks;  // where the cursor was at each click

    std::optional<ForeignWindow> find_window(const std::string& class_name) override {
        ++finds;
        if (class_name != "TaskManagerWindow" || appears_at_try == 0 || finds < appears_at_try)
            return std::nullopt;
        return kTaskManager;
    }
    std::optional<ScreenRect> window_rect(ForeignWindow w) override {
        if (w != kTaskManager) return std::nullopt;
        return rect;
    }
    bool bring_to_front(ForeignWindow) override { return foreground_ok; }
    std::uint32_t window_dpi(ForeignWindow) override { return dpi; }
    std::optional<ForeignWindow> top_level_window_at(ScreenPoint) override { return under_point; }
    std::optional<ScreenPoint> cursor_position() override {
        if (!cursor_readable) return std::nullopt;
        return cursor;
    }
    bool set_cursor_position(ScreenPoint p) override {
        cursor = p;
        cursor_moves.push_back(p);
        return true;
    }
    unsigned send_left_click() override {
        clicks.push_back(cursor);
        return 2;
    }
};

TEST(TaskManagerJump, ClickLandsOnThePerformanceEntryScaledByDpi) {
    struct Case {
        ScreenRect rect;
        std::uint32_t dpi;
        ScreenPoint click;
    } cases[] = {
        {{100, 200, 900, 800}, 96, {132, 356}},
        {{100, 200, 900, 800}, 144, {148, 434}},
        {{100, 200, 900, 800}, 0, {132, 356}},
        {{100, 200, 900, 800}, 72, {132, 356}},
        {{100, 200, 900, 800}, 120, {140, 395}},
        // A monitor left of and above the primary one.
        {{-1600, -900, -700, -200}, 144, {-1552, -666}},
        {{-1600, -900, -700, -200}, 96, {-1568, -744}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rect.left) + " dpi " + std::to_string(c.dpi));
        FakeWindowInput input;
        input.rect = c.rect;
        input.dpi = c.dpi;
        test::FakeWorkerClock clock;
        open_task_manager_performance(input, clock);
        ASSERT_EQ(input.clicks.size(), 1u);
        EXPECT_EQ(input.clicks[0], c.click);
        EXPECT_EQ(task_manager_click_point(c.rect, c.dpi), c.click);
    }
}

TEST(TaskManagerJump, ExtremeScaleStaysInsideTheCoordinateRange) {
    EXPECT_EQ(task_manager_click_point({2'000'000'000, -2'000'000'000, 0, 0}, 0xFFFFFFFFu),
              (ScreenPoint{2'147'483'647, 147'483'647}));
}

TEST(TaskManagerJump, WindowAppearingAtTheFifthTryGetsExactlyOneClick) {
    FakeWindowInput input;
    input.appears_at_try = 5;
    test::FakeWorkerClock clock;
    open_task_manager_performance(input, clock);
    EXPECT_EQ(input.finds, 5);
    ASSERT_EQ(input.clicks.size(), 1u);
    EXPECT_EQ(input.clicks[0], (ScreenPoint{132, 356}));
    EXPECT_EQ(input.cursor, (ScreenPoint{500, 400}));  // put back
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::nanoseconds>{100ms, 100ms, 100ms, 100ms, 120ms}));
}

TEST(TaskManagerJump, UnreadableCursorStillClicksButIsNotMovedBack) {
    FakeWindowInput input;
    input.cursor_readable = false;
    test::FakeWorkerClock clock;
    open_task_manager_performance(input, clock);
    EXPECT_EQ(input.clicks.size(), 1u);
    EXPECT_EQ(input.cursor_moves, (std::vector<ScreenPoint>{{132, 356}}));
}

TEST(TaskManagerJump, NoClickWithoutAWindowThatCanBeReached) {
    struct Case {
        const char* name;
        void (*setup)(FakeWindowInput&);
    } cases[] = {
        {"never appears", [](FakeWindowInput& in) { in.appears_at_try = 0; }},
        {"covered at the point", [](FakeWindowInput& in) { in.under_point = kOtherWindow; }},
        {"nothing at the point", [](FakeWindowInput& in) { in.under_point = std::nullopt; }},
        {"not brought forward", [](FakeWindowInput& in) { in.foreground_ok = false; }},
        {"too small",
         [](FakeWindowInput& in) {
             in.rect = {0, 0, 239, 800};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowInput input;
        c.setup(input);
        test::FakeWorkerClock clock;
        open_task_manager_performance(input, clock);
        EXPECT_EQ(input.finds, 40);
        EXPECT_TRUE(input.clicks.empty());
        EXPECT_TRUE(input.cursor_moves.empty());
        auto sleeps = clock.sleeps();
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 100ms), 40);
    }
}

TEST(TaskManagerJump, ThisMachineFindsNoWindowAndMovesNothing) {
    test::FakeWorkerClock clock;
    open_task_manager_performance(window_input(), clock);
    EXPECT_EQ(clock.sleeps().size(), 40u);
}

TEST(TaskManagerJump, AWindowIsSoughtForAtMost40Attempts) {
    const struct {
        int appears_at_try;
        std::size_t clicks;
        int finds;
    } cases[] = {{40, 1, 40}, {41, 0, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appears_at_try);
        FakeWindowInput input;
        input.appears_at_try = c.appears_at_try;
        test::FakeWorkerClock clock;
        open_task_manager_performance(input, clock);
        EXPECT_EQ(input.clicks.size(), c.clicks);
        EXPECT_EQ(input.finds, c.finds);
    }
}

struct TaskManagerHandler : ::testing::Test {
    test::BackendHarness h;
    test::FakePrograms fake;
    FakeWindowInput input;
    test::FakeWorkerClock clock;
    TaskManagerHandler() {
        set_window_input_for_testing(&input);
        set_worker_clock_for_testing(&clock);
        h.install_handlers();
    }
    ~TaskManagerHandler() override {
        set_window_input_for_testing(nullptr);
        set_worker_clock_for_testing(nullptr);
    }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
};

TEST_F(TaskManagerHandler, StartsTaskManagerThenJumpsOnItsOwnThread) {
    fake.install({"taskmgr.exe"});
    h.overview().fire_open_task_manager();
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, "taskmgr.exe");
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_EQ(h.state()->status_text, "已打开任务管理器，正在跳转到性能页");
    EXPECT_EQ(last_log(), "INFO 已打开任务管理器，正在跳转到性能页");
    EXPECT_EQ(h.shell().get_busy_text(), "已打开任务管理器，正在跳转到性能页");
    EXPECT_TRUE(input.clicks.empty());
    ASSERT_EQ(h.pending_workers(), 1u);
    h.settle();
    EXPECT_EQ(input.clicks.size(), 1u);
    EXPECT_EQ(h.state()->status_text, "已打开任务管理器，正在跳转到性能页");
}

TEST_F(TaskManagerHandler, StartFailureStartsNoJump) {
    test::make_next_windows_program_missing();
    h.overview().fire_open_task_manager();
    EXPECT_EQ(h.state()->status_text, "打开任务管理器失败");
    EXPECT_EQ(last_log(), "ERROR 打开任务管理器性能页失败：" + os_error_text(oserr::kFileNotFound));
    EXPECT_EQ(h.pending_workers(), 0u);
    EXPECT_EQ(input.finds, 0);
}

}  // namespace
}  // namespace brenvo
