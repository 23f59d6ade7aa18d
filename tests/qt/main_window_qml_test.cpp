// The window's QML frame offscreen: it loads cleanly and its controls fire
// the window callbacks.
#include <gtest/gtest.h>

#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qml_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using brenvo::test::pump_until;
using brenvo::test::WarningCollector;

class MainWindowQml : public ::testing::Test {
protected:
    void SetUp() override {
        MainWindowAdapter::set_instance(&adapter);
        std::vector<rows::NavItem> nav;
        for (int i = 0; i < 7; ++i)
            nav.push_back({"overview", "页面 " + std::to_string(i), "说明", i % 5, i == 0});
        mw.set_nav_items(nav);
        mw.on_switch_page([this](int slot) { calls.push_back("switch_page " + std::to_string(slot)); });
        mw.on_minimize_window([this] { calls.push_back("minimize_window"); });
        mw.on_toggle_maximize([this] { calls.push_back("toggle_maximize"); });
        mw.on_close_window([this] { calls.push_back("close_window"); });
        mw.on_close_software_menu([this] { calls.push_back("close_software_menu"); });
        mw.on_drag_window([this] { calls.push_back("drag_window"); });

        engine = std::make_unique<QQmlApplicationEngine>();
        window = test::load_main_window(*engine);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
    }

    // Visual children, as a click would find them.
    static QQuickItem* find(QQuickItem* root, const QString& name) { return test::find_item(root, name); }
    QQuickItem* item(const char* name) {
        QQuickItem* it = find(window->contentItem(), QString::fromLatin1(name));
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    void click(QQuickItem* it) {
        ASSERT_NE(it, nullptr);
        test::click_centre(window, it);
    }

    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

// Every QML file the engine reads, by its path under qrc:/Brenvo/.
class FilesRead : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type == QmlFile) paths.insert(url.path().toStdString());
        if (type == QmldirFile) modules.insert(url.path().toStdString());
        if (type == UrlString) urls.insert(url.toString().toStdString());
        return url;
    }
    std::set<std::string> paths;
    std::set<std::string> modules;  // the qmldir files of the modules imported
    std::set<std::string> urls;     // of url properties: images and the like
};

// The start reads the frame and the overview, not the files of what is not
// shown: the other pages, the cleanup tools, the header parts of a tool page
// or a network view and the dialogs are read when they first show, and are
// then made and named as before; the overlay layers and the resize border
// only once the first frame has gone out.
TEST(MainWindowQmlLoad, ReadsOnlyWhatTheFirstFrameShows) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    MainWindowAdapter::set_instance(&adapter);
    FilesRead read;
    {
        QQmlApplicationEngine engine;
        engine.addUrlInterceptor(&read);
        std::set<std::string> read_by_the_first_frame;
        std::set<std::string> modules_by_the_first_frame;
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, [&](QObject* root, const QUrl&) {
            auto* w = qobject_cast<QQuickWindow*>(root);
            if (!w) return;
            QObject::connect(
                w, &QQuickWindow::frameSwapped, w,
                [&] {
                    read_by_the_first_frame = read.paths;
                    modules_by_the_first_frame = read.modules;
                },
                Qt::SingleShotConnection);
        });
        QQuickWindow* window = test::load_main_window(engine);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(read_by_the_first_frame.count("/Brenvo/main_window/WindowFrame.qml"));
        for (const char* file :
             {"/Brenvo/main_window/OverlayLayers.qml", "/Brenvo/main_window/ResizeBorder.qml",
              "/Brenvo/main_window/DialogScrim.qml"}) {
            EXPECT_FALSE(read_by_the_first_frame.count(file)) << file << " read before the first frame";
            EXPECT_TRUE(read.paths.count(file)) << file << " read after it";
        }
        // No part of the first frame draws with the shapes module or the
        // controls: their plugins and types would hold the loader, and the
        // window with it. The controls come with the frame's scroll views,
        // just after the first frame.
        for (const std::string& module : modules_by_the_first_frame)
            for (const char* held : {"/QtQuick/Shapes/", "/QtQuick/Controls/", "/QtQuick/Templates/"})
                EXPECT_EQ(module.find(held), std::string::npos) << module << " imported by the first frame";
        EXPECT_TRUE(std::any_of(read.modules.begin(), read.modules.end(), [](const std::string& module) {
            return module.find("/QtQuick/Controls/") != std::string::npos;
        })) << "the controls are never imported";
        EXPECT_TRUE(read.paths.count("/Brenvo/pages/overview/OverviewPage.qml"));
        EXPECT_NE(test::find_item(window->contentItem(), QStringLiteral("overview_page")), nullptr);
        // The logo the title bar and the navigation panel show is the one the
        // process decoded, not its file read again by the load.
        EXPECT_TRUE(read.urls.count("image://brenvo-logo/logo"));
        EXPECT_FALSE(read.urls.count("qrc:/Brenvo/assets/logo.png"));
        struct Part {
            const char* file;
            const char* object_name;
            std::function<void()> show;
        };
        const auto tool_page = [&] {
            mw.set_current_page(2);
            mw.set_cleanup_tool_index(1);
        };
        const auto network_view = [&] {
            mw.set_current_page(5);
            mw.set_network_view_index(1);
        };
        const Part parts[] = {
            {"/Brenvo/pages/quick_access/ToolLauncherPage.qml", "tool_launcher_page",
             [&] { mw.set_current_page(1); }},
            {"/Brenvo/pages/clean_hub/CleanPage.qml", "clean_page", [&] { mw.set_current_page(2); }},
            {"/Brenvo/main_window/CleanupToolsHost.qml", "cleanup_tools_host",
             [&] { mw.set_cleanup_tool_index(1); }},
            {"/Brenvo/pages/software/SoftwarePage.qml", "software_page", [&] { mw.set_current_page(3); }},
            {"/Brenvo/pages/repair/SystemRepairPage.qml", "system_repair_page",
             [&] { mw.set_current_page(4); }},
            {"/Brenvo/pages/network/NetworkToolsPage.qml", "network_tools_page",
             [&] { mw.set_current_page(5); }},
            {"/Brenvo/pages/log/LogPage.qml", "log_page", [&] { mw.set_current_page(6); }},
            {"/Brenvo/dialogs/SettingsDialog.qml", "settings_dialog", [&] { mw.set_settings_open(true); }},
            {"/Brenvo/dialogs/AboutDialog.qml", "about_dialog", [&] { mw.set_about_open(true); }},
            {"/Brenvo/dialogs/HelpMenu.qml", "help_menu", [&] { mw.set_help_menu_open(true); }},
            {"/Brenvo/dialogs/UpdateDialog.qml", "update_dialog", [&] { mw.set_update_dialog_open(true); }},
            // The header parts of a tool page, of a network view and of a task.
            {"/Brenvo/main_window/BackBar.qml", "back_bar", tool_page},
            {"/Brenvo/main_window/ToolHeaderStatus.qml", "tool_header_status", tool_page},
            {"/Brenvo/main_window/ToolPageToolbar.qml", "tool_page_toolbar", tool_page},
            {"/Brenvo/main_window/HeaderBusyIndicator.qml", "header_busy_indicator",
             [&] { mw.set_busy(true); }},
            {"/Brenvo/main_window/NetworkViewStrip.qml", "network_view_strip", network_view},
            // The overview's task card while its task runs.
            {"/Brenvo/widgets/ProgressIndicator.qml", "running_ring",
             [&] {
                 mw.set_network_view_index(0);
                 mw.set_current_page(0);
                 mw.set_optimize_progress_shown(true);
             }},
            {"/Brenvo/main_window/NetworkTaskIndicator.qml", "network_task_indicator",
             [&] {
                 network_view();
                 mw.set_network_info_loading(true);
             }},
        };
        for (const Part& p : parts)
            EXPECT_FALSE(read.paths.count(p.file)) << p.file << " read before it shows";
        for (const Part& p : parts) {
            p.show();
            EXPECT_TRUE(read.paths.count(p.file)) << p.file;
            EXPECT_NE(test::find_item(window->contentItem(), QString::fromLatin1(p.object_name)), nullptr)
                << p.object_name;
        }
        mw.set_network_info_loading(false);
        mw.set_optimize_progress_shown(false);
        mw.set_busy(false);
        mw.set_network_view_index(0);
        mw.set_cleanup_tool_index(0);
        mw.set_current_page(0);
    }
    MainWindowAdapter::set_instance(nullptr);
}

// The main window loaded but not shown yet, so that a test sees its first frame.
struct UnshownMainWindow {
    UnshownMainWindow() {
        MainWindowAdapter::set_instance(&adapter);
        engine->load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
        if (engine->rootObjects().size() == 1)
            window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    }
    ~UnshownMainWindow() {
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
    }
    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow* window = nullptr;
};

// The overlay layers and the resize border draw nothing at the start, so the
// first frame goes out without them; they are there from just after it, and
// what was set before they existed holds once they do.
TEST(MainWindowQmlLoad, OverlaysAndResizeBorderAreMadeJustAfterTheFirstFrame) {
    UnshownMainWindow unshown;
    QQuickWindow* window = unshown.window;
    ASSERT_NE(window, nullptr);
    MainWindow& mw = unshown.mw;
    const auto late_parts = [window] {
        std::vector<std::string> out;
        for (const char* name : {"overlay_layers", "resize_border"})
            if (test::find_item(window->contentItem(), QString::fromLatin1(name))) out.push_back(name);
        return out;
    };
    EXPECT_TRUE(late_parts().empty()) << "made by the load";
    int frames = 0;
    std::vector<std::string> in_first_frame{"not drawn"};
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (frames++ == 0) in_first_frame = late_parts();
    });
    mw.set_about_open(true);
    mw.set_window_maximized(true);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(test::wait_for_first_frame(window));
    EXPECT_GE(frames, 1);
    EXPECT_TRUE(in_first_frame.empty()) << in_first_frame.front();
    EXPECT_EQ(late_parts(), (std::vector<std::string>{"overlay_layers", "resize_border"}));
    EXPECT_NE(test::find_item(window->contentItem(), QStringLiteral("about_dialog")), nullptr)
        << "the flag set before the layers existed opens its dialog";
    EXPECT_NE(test::find_item(window->contentItem(), QStringLiteral("about_scrim")), nullptr);
    QQuickItem* border = test::find_item(window->contentItem(), QStringLiteral("resize_border"));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("thickness").toInt(), 0) << "maximised before the border existed";
    mw.set_window_maximized(false);
    EXPECT_EQ(border->property("thickness").toInt(), 6);
    mw.set_about_open(false);
    EXPECT_EQ(test::find_item(window->contentItem(), QStringLiteral("about_dialog")), nullptr);
}

// The navigation list and the page area are drawn without their stock
// scroll views in the first frame; the views are made just after, around
// the same content at the same place, and a page host made later (a tool
// page closed) has its view at once.
TEST(MainWindowQmlLoad, FrameScrollViewsAreMadeAroundTheirContentWhereItWas) {
    UnshownMainWindow unshown;
    QQuickWindow* window = unshown.window;
    ASSERT_NE(window, nullptr);
    MainWindow& mw = unshown.mw;
    const auto find = [window](const char* name) {
        return test::find_item(window->contentItem(), QString::fromLatin1(name));
    };
    // Where the first frame draws what the views are made around.
    const char* const kContent[] = {"overview_page", "nav_list"};
    std::vector<QPointF> drawn_at;
    std::vector<std::string> views_in_first_frame{"not drawn"};
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            views_in_first_frame.clear();
            for (const char* view : {"nav_scroll", "page_scroll"})
                if (find(view)) views_in_first_frame.push_back(view);
            for (const char* name : kContent)
                drawn_at.push_back(find(name) ? find(name)->mapToScene({0, 0}) : QPointF(-1, -1));
        },
        Qt::SingleShotConnection);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(test::wait_for_first_frame(window));
    EXPECT_TRUE(views_in_first_frame.empty()) << views_in_first_frame.front() << " made for the first frame";
    ASSERT_EQ(drawn_at.size(), std::size(kContent));
    const auto inside = [](QQuickItem* item, QQuickItem* ancestor) {
        for (; item; item = item->parentItem())
            if (item == ancestor) return true;
        return false;
    };
    for (std::size_t i = 0; i < std::size(kContent); ++i) {
        QQuickItem* content = find(kContent[i]);
        ASSERT_NE(content, nullptr) << kContent[i];
        QQuickItem* view = find(i == 0 ? "page_scroll" : "nav_scroll");
        ASSERT_NE(view, nullptr) << kContent[i];
        auto* flick = view->property("contentItem").value<QQuickItem*>();
        EXPECT_TRUE(inside(content, flick)) << kContent[i] << " is not in its scroll view";
        EXPECT_NE(test::vertical_scroll_bar(view), nullptr) << kContent[i];
        EXPECT_EQ(content->mapToScene({0, 0}), drawn_at[i]) << kContent[i] << " moved";
    }
    QQuickItem* host = find("page_host");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->property("page_flick").value<QQuickItem*>(),
              find("page_scroll")->property("contentItem").value<QQuickItem*>());

    mw.set_current_page(2);
    mw.set_cleanup_tool_index(1);
    ASSERT_TRUE(test::pump_until([&] { return find("cleanup_tools_host") != nullptr; }));
    mw.set_cleanup_tool_index(0);
    QQuickItem* again = nullptr;
    ASSERT_TRUE(test::pump_until([&] {
        again = find("page_host");
        return again && again != host && again->isVisible();
    }));
    QQuickItem* view = test::find_item(again, QStringLiteral("page_scroll"));
    ASSERT_NE(view, nullptr) << "a page host made later waits for its view";
    EXPECT_EQ(again->property("page_flick").value<QQuickItem*>(),
              view->property("contentItem").value<QQuickItem*>());
}

TEST(MainWindowQmlLoad, LoadsWithoutWarnings) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    MainWindowAdapter::set_instance(&adapter);
    mw.set_nav_items({{"overview", "总览", "系统状态", 0, true}, {"clean", "清理", "垃圾文件", 9, false}});
    WarningCollector warnings;
    {
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/Brenvo/Main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(test::wait_for_first_frame(window));
        mw.set_window_maximized(true);
        mw.set_current_page(2);
        mw.set_cleanup_tool_index(1);
        mw.set_current_page(3);
        mw.set_nav_items({});
        pump_until([] { return false; }, 50);
        EXPECT_EQ(window->minimumWidth(), 900);
        EXPECT_EQ(window->minimumHeight(), 660);
        EXPECT_EQ(window->property("main_panel_origin").toPointF(), QPointF(254, 44));
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join("\n").toStdString();
    MainWindowAdapter::set_instance(nullptr);
}

TEST_F(MainWindowQml, NavigationRowFiresSwitchPageWithItsIndex) {
    pump_until([] { return false; }, 20);
    click(item("nav_row_4"));
    click(item("nav_row_0"));  // the active row too
    EXPECT_EQ(calls, (std::vector<std::string>{"switch_page 4", "switch_page 0"}));
    EXPECT_EQ(mw.get_current_page(), 0) << "the list never switches the page itself";
}

TEST_F(MainWindowQml, WindowControlsFireTheirCallbacks) {
    click(item("minimize_button"));
    click(item("maximize_button"));
    click(item("close_button"));
    EXPECT_EQ(calls, (std::vector<std::string>{"minimize_window", "toggle_maximize", "close_window"}));
}

TEST_F(MainWindowQml, TitleButtonsOpenTheirPanelsAndCloseTheSoftwareMenu) {
    click(item("help_button"));
    EXPECT_TRUE(mw.get_help_menu_open());
    EXPECT_EQ(calls, (std::vector<std::string>{"close_software_menu"}));
    mw.set_help_menu_open(false);
    // An open about dialog's scrim covers the title bar, so its clearing by the
    // settings button is only seen through the written value.
    click(item("settings_button"));
    EXPECT_TRUE(mw.get_settings_open());
    EXPECT_FALSE(mw.get_about_open());
    EXPECT_FALSE(mw.get_help_menu_open());
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(MainWindowQml, TitleGroupDragsOnPressAndMaximisesOnDoubleClick) {
    QQuickItem* group = item("title_group");
    ASSERT_NE(group, nullptr);
    const QPoint p = group->mapToScene(QPointF(100, 18)).toPoint();
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, p);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, p);
    EXPECT_TRUE(calls.empty()) << "only the left button drags";
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "drag_window");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "toggle_maximize"), 1);
}

TEST_F(MainWindowQml, ResizeBorderGoesAwayWhileMaximised) {
    auto* border = item("resize_border");
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("thickness").toInt(), 6);
    mw.set_window_maximized(true);
    EXPECT_EQ(border->property("thickness").toInt(), 0);
    EXPECT_EQ(item("maximize_button")->property("name").toString(), QStringLiteral("restore"));
}

TEST_F(MainWindowQml, PageHostIsReplacedWhileAToolPageIsOpen) {
    auto* slot = item("page_host_slot");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->property("active").toBool());
    mw.set_cleanup_tool_index(1);
    EXPECT_TRUE(slot->property("active").toBool()) << "a tool index off the clean page opens nothing";
    mw.set_current_page(2);
    EXPECT_FALSE(slot->property("active").toBool());
    mw.set_cleanup_tool_index(0);
    EXPECT_TRUE(slot->property("active").toBool());
}

}  // namespace
}  // namespace brenvo::ui
