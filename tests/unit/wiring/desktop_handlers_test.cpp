#include "backend/wiring/desktop_handlers.h"

#include <gtest/gtest.h>

#include "core/endpoints.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_native_window.h"
#include "fakes/recording_shell.h"
#include "platform/clipboard.h"
#include "platform/shell.h"
#include "window/ports/repair.h"
#include "window/ports/shell.h"

namespace brenvo {
namespace {

using test::BackendTest;

class RecordingClipboard : public Clipboard {
public:
    std::vector<std::string> copied;
    std::optional<std::string> failure;
    std::optional<std::string> set_text(const std::string& t) override {
        copied.push_back(t);
        return failure;
    }
};

struct DesktopHandlers : ::testing::Test {
    RecordingClipboard clip;
    test::RecordingShell shell;
    test::BackendHarness h;
    DesktopHandlers() {
        set_clipboard(&clip);
        set_shell_for_testing(&shell);
    }
    ~DesktopHandlers() override {
        set_clipboard(nullptr);
        set_shell_for_testing(nullptr);
    }
    std::string status() { return h.state()->status_text; }
    std::string last_log() { return h.state()->log.front().level + " " + h.state()->log.front().message; }
};

TEST_F(DesktopHandlers, CopyTextCopiesTrimmedValueUnchanged) {
    on_copy_text(h.backend, "IPv4", "  10.0.0.2 it's $x \n");
    ASSERT_EQ(clip.copied.size(), 1u);
    EXPECT_EQ(clip.copied[0], "10.0.0.2 it's $x");
    EXPECT_EQ(status(), "IPv4 已复制");
    EXPECT_EQ(last_log(), "INFO 已复制IPv4");
    EXPECT_EQ(h.shell().get_busy_text(), "IPv4 已复制");

    // Ideographic and no-break spaces are white space too.
    on_copy_text(h.backend, "DNS", "\u3000\u00A01.1.1.1\u3000");
    ASSERT_EQ(clip.copied.size(), 2u);
    EXPECT_EQ(clip.copied[1], "1.1.1.1");
}

TEST_F(DesktopHandlers, CopyTextFailures) {
    on_copy_text(h.backend, "网关", "   ");
    EXPECT_TRUE(clip.copied.empty());
    EXPECT_EQ(status(), "网关 复制失败");
    EXPECT_EQ(last_log(), "ERROR 网关复制失败：没有可复制的内容");
    // Blanks of any kind are nothing to copy.
    on_copy_text(h.backend, "网关", "\u3000\u3000\u2003");
    EXPECT_TRUE(clip.copied.empty());
    EXPECT_EQ(last_log(), "ERROR 网关复制失败：没有可复制的内容");

    clip.failure = "剪贴板不可用";
    on_copy_text(h.backend, "MAC", "aa:bb");
    EXPECT_EQ(last_log(), "ERROR MAC复制失败：剪贴板不可用");
}

TEST_F(DesktopHandlers, OpenLinkLabels) {
    struct Case {
        std::string url, status, log;
    } cases[] = {
        {endpoints::site_root(), "已打开官网", "INFO 已打开官网：" + endpoints::site_root()},
        {endpoints::download_page(), "已打开更多软件", "INFO 已打开更多软件：" + endpoints::download_page()},
        {endpoints::help_documents(), "已打开帮助", "INFO 已打开帮助：" + endpoints::help_documents()},
        {"https://example.test/x", "已打开链接", "INFO 已打开链接：https://example.test/x"},
    };
    for (const auto& c : cases) {
        on_open_link(h.backend, c.url);
        h.settle();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(last_log(), c.log);
    }
    EXPECT_EQ(shell.opened().size(), 4u);
}

TEST_F(DesktopHandlers, OpenLinkRefusesNonWebAddressesWithoutTheShell) {
    on_open_link(h.backend, "file:///etc/passwd");
    h.settle();
    EXPECT_TRUE(shell.opened().empty());
    EXPECT_EQ(status(), "打开链接失败");
    EXPECT_EQ(h.state()->log.front().level, "ERROR");
}

TEST_F(DesktopHandlers, HelpMenuEntries) {
    on_help_menu_action(h.backend, 1);
    h.settle();
    EXPECT_EQ(status(), "已打开帮助");
    on_help_menu_action(h.backend, 4);
    h.settle();
    EXPECT_EQ(status(), "已打开更多软件");
    EXPECT_EQ(last_log(), "INFO 已打开更多软件：" + endpoints::download_page());
    for (int entry : {0, 2, 5, -1}) {
        on_help_menu_action(h.backend, entry);
        h.settle();
        EXPECT_EQ(status(), "未识别的菜单操作");
        EXPECT_EQ(last_log(), "INFO 未识别的菜单操作");
    }
    EXPECT_EQ(shell.opened().size(), 2u);
}

TEST_F(DesktopHandlers, TitleBarReachesTheWindowShell) {
    auto native = std::make_shared<test::FakeNativeWindow>();
    int quits = 0;
    auto shell_obj = std::make_shared<WindowShell>(
        h.loop, native, WindowShellHooks{[] { return false; }, [](bool) {}, [&] { ++quits; }});
    set_window_shell(shell_obj);
    on_minimize_window(h.backend.window);
    on_toggle_maximize(h.backend.window);
    on_drag_window(h.backend.window);
    on_close_window(h.backend.window);
    set_window_shell(nullptr);
    EXPECT_EQ(native->calls, (std::vector<std::string>{"minimize", "maximize", "move"}));
    EXPECT_EQ(quits, 1);
}

// ---- Switching the page

TEST_F(BackendTest, SwitchPageOutOfRangeShowsOverview) {
    for (int slot : {7, -1}) {
        h.state()->settings->page = Page::Logs;
        on_switch_page(h.backend, slot);
        EXPECT_EQ(h.state()->settings->page, Page::Dashboard);
        EXPECT_EQ(h.shell().get_current_page(), 0);
        EXPECT_EQ(h.shell().get_current_page_title(), "概览");
        EXPECT_EQ(h.shell().get_current_page_subtitle(), "系统状态与关键指标");
        EXPECT_EQ(h.shell().get_busy_text(), "已切换到 概览");
    }
}

TEST_F(BackendTest, SwitchPageResetsSubViewsAndClosesRepairConfirmation) {
    {
        auto s = h.state();
        s->cleanup_tool = CleanupTool::CDrive;
        s->network_view = NetworkView::Diagnosis;
        s->repair_confirm_open = true;
        s->pending_repair_action = 5;
    }
    on_switch_page(h.backend, 6);
    auto s = h.state();
    EXPECT_EQ(s->settings->page, Page::Logs);
    EXPECT_EQ(s->cleanup_tool, CleanupTool::None);
    EXPECT_EQ(s->network_view, NetworkView::Home);
    EXPECT_FALSE(s->repair_confirm_open);
    EXPECT_FALSE(s->pending_repair_action.has_value());
    EXPECT_EQ(s->status_text, "已切换到 日志");
    EXPECT_EQ(h.shell().get_current_page(), 6);
    EXPECT_FALSE(h.repair().get_repair_confirm_open());
    ASSERT_EQ(h.shell().get_nav_items().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(h.shell().get_nav_items()[i].active, i == 6);
}

TEST_F(BackendTest, SwitchPageWithWindowGoneStillSwitchesState) {
    h.close_window();
    on_switch_page(h.backend, 2);
    EXPECT_EQ(h.state()->settings->page, Page::Cleaner);
    EXPECT_EQ(h.state()->current_page_title, "清理加速");
}

}  // namespace
}  // namespace brenvo
