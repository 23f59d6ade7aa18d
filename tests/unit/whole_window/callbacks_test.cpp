#include "backend/wiring/callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "backend/wiring/desktop_handlers.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#include "fakes/fake_native_window.h"
#include "test_paths.h"
#include "window/backend_callbacks.h"
#include "window/main_window.h"

namespace brenvo {
namespace {

using test::BackendTest;

bool window_handles(std::string_view name) {
    return std::find(ui::kWindowHandledCallbacks.begin(), ui::kWindowHandledCallbacks.end(), name) !=
           ui::kWindowHandledCallbacks.end();
}

TEST_F(BackendTest, EveryBackendCallbackGetsAHandlerAndTheWindowKeepsItsOwn) {
    for (const auto& cb : ui::callback_table()) EXPECT_FALSE(h.window->has_handler(cb.id)) << cb.name;
    h.install_handlers();
    std::size_t backend = 0, window_own = 0;
    for (const auto& cb : ui::callback_table()) {
        if (window_handles(cb.name)) {
            ++window_own;
            EXPECT_FALSE(h.window->has_handler(cb.id)) << cb.name;
        } else {
            ++backend;
            EXPECT_TRUE(h.window->has_handler(cb.id)) << cb.name;
        }
    }
    EXPECT_EQ(backend, 84u);
    EXPECT_EQ(window_own, 9u);
    EXPECT_TRUE(h.window->has_apply_settings_handler());  // nothing fires it, installed all the same
}

// The window's own callbacks are the rows the table marks "handler: window".
TEST(CallbackTable, WindowHandledSetMatchesTheTable) {
    std::ifstream in(test_paths::window_tsv);
    ASSERT_TRUE(in) << test_paths::window_tsv;
    std::string line;
    std::size_t rows = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        if (cols.size() < 5 || cols[0] != "callback") continue;
        ++rows;
        bool window_own = cols[4].find("handler: window") != std::string::npos;
        EXPECT_EQ(window_handles(cols[1]), window_own) << cols[1];
    }
    EXPECT_EQ(rows, ui::kCallbackCount);
}

TEST_F(BackendTest, FiredCallbackRunsItsHandlerWithArguments) {
    h.install_handlers();
    h.window->fire_switch_page(5);
    EXPECT_EQ(h.state()->settings->page, Page::Network);
    EXPECT_EQ(h.window->get_current_page(), 5);
    h.window->fire_open_network_tool(1);
    EXPECT_EQ(h.window->get_network_view_index(), 2);
    h.window->fire_back_to_network_home();
    EXPECT_EQ(h.window->get_network_view_index(), 0);
}

TEST_F(BackendTest, HandlersHoldTheWindowOnlyWeakly) {
    h.install_handlers();
    std::weak_ptr<ui::MainWindow> weak = h.window;
    h.close_window();
    EXPECT_TRUE(weak.expired());  // the closures the window owns do not keep it alive
}

TEST_F(BackendTest, HandlerAfterWindowBeganClosingDoesNoWindowWork) {
    h.install_handlers();
    auto keep = h.window;  // the firing window object itself survives, but the handle no longer upgrades
    Backend detached = h.backend;
    detached.window = WindowHandle();
    install_callback_handlers(*keep, detached);
    keep->fire_open_network_tool(2);
    keep->fire_back_to_clean_home();
    EXPECT_EQ(h.state()->network_view, NetworkView::Home);
    EXPECT_EQ(keep->get_network_view_index(), 0);
}

// Every copy of the context shares the UI poster, so its use count is the
// number of closures (and locals) holding a context. Replacing a handler
// releases whatever its closure held.
TEST_F(BackendTest, QuitHoldsNothingAndTheWindowControlsOnlyTheWindow) {
    h.install_handlers();
    auto contexts = [&] { return h.backend.ui.use_count(); };
    const long installed = contexts();
    h.window->on_quit_app({});
    EXPECT_EQ(contexts(), installed) << "quit_app";
    h.window->on_close_window({});
    EXPECT_EQ(contexts(), installed) << "close_window";
    h.window->on_minimize_window({});
    EXPECT_EQ(contexts(), installed) << "minimize_window";
    h.window->on_toggle_maximize({});
    EXPECT_EQ(contexts(), installed) << "toggle_maximize";
    h.window->on_drag_window({});
    EXPECT_EQ(contexts(), installed) << "drag_window";
    h.window->on_close_software_menu({});
    EXPECT_EQ(contexts(), installed) << "close_software_menu";
    // The probe itself: a handler that works on the state holds a context.
    h.window->on_switch_page({});
    EXPECT_EQ(contexts(), installed - 1) << "switch_page";
    h.window->on_toggle_junk_item({});
    EXPECT_EQ(contexts(), installed - 2) << "toggle_junk_item";
}

struct WindowControls : BackendTest {
    std::shared_ptr<test::FakeNativeWindow> native = std::make_shared<test::FakeNativeWindow>();
    int quits = 0;
    WindowControls() {
        set_window_shell(std::make_shared<WindowShell>(
            h.loop, native, WindowShellHooks{[] { return false; }, [](bool) {}, [this] { ++quits; }}));
    }
    ~WindowControls() override { set_window_shell(nullptr); }
};

TEST_F(WindowControls, ReachTheShellWhileTheWindowLives) {
    h.install_handlers();
    h.window->fire_minimize_window();
    h.window->fire_toggle_maximize();
    h.window->fire_drag_window();
    EXPECT_EQ(native->calls, (std::vector<std::string>{"minimize", "maximize", "move"}));
    h.window->fire_quit_app();
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowControls, AfterTheWindowBeganClosingOnlyQuittingIsLeft) {
    auto keep = h.window;  // the firing object survives; the handles no longer upgrade
    Backend detached = h.backend;
    detached.window = WindowHandle();
    install_callback_handlers(*keep, detached);
    keep->fire_minimize_window();
    keep->fire_toggle_maximize();
    keep->fire_drag_window();
    EXPECT_TRUE(native->calls.empty());
    keep->fire_close_window();  // nothing left to hide to the tray
    EXPECT_EQ(quits, 1);
    keep->fire_quit_app();
    EXPECT_EQ(quits, 2);
}

}  // namespace
}  // namespace brenvo
