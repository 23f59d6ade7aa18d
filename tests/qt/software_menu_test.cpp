// The software page's action menu: where it opens, its entries and what
// closes it, and the rows' presses while it is open.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "software_page.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

using brenvo::test::programs;
using brenvo::test::SoftwarePage;

// The panel opens at the stored press plus the main panel's corner, pushed
// 12 px inside the right and bottom edges, never above 44 or left of 12.
TEST_F(SoftwarePage, MenuPlacementAndClamp) {
    window->resize(1000, 700);
    mw.set_software_rows(programs(3));
    settle();
    struct Case {
        const char* what;
        float x, y;
        QPointF at;
    };
    const Case cases[] = {
        {"at the press", 100, 200, {358, 248}},
        {"20 px from the right edge", 1000 - 20 - 258, 200, {1000 - 176 - 12, 248}},
        {"near the bottom", 100, 700 - 30 - 48, {358, 700 - 126 - 12}},
        {"near the top", 100, -30, {358, 44}},
        {"left of the window", -400, 200, {12, 248}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mw.set_software_menu_open(false);
        settle();
        open_menu(1, c.x, c.y);
        QQuickItem* panel = item("software_menu_panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(in_window(panel), QRectF(c.at, QSizeF(176, 126)));
    }
    // Too small a window: the left and top limits win.
    window->resize(150, 120);
    settle();
    EXPECT_EQ(in_window(item("software_menu_panel")).topLeft(), QPointF(12, 44));
    window->resize(1000, 700);
    mw.set_selected_software_row(-1);
    settle();
    EXPECT_EQ(find("software_menu_panel"), nullptr) << "no selected program, no menu";
}

// Entries in order; a left click fires the action with the selected row and
// then closes; a right click on an entry does nothing; a click on the page
// that no control takes closes it, as do the title bar's buttons.
TEST_F(SoftwarePage, MenuEntriesAndDismissal) {
    window->resize(1000, 700);
    mw.set_software_rows(programs(3));
    settle();
    struct Entry {
        const char* name;
        const char* text;
        const char* icon;
        bool danger;
        const char* fired;
    };
    const Entry entries[] = {
        {"menu_open_location", "打开所在位置", "folder", false, "open_software_location:2"},
        {"menu_details", "详细信息", "info", false, "show_software_details:2"},
        {"menu_uninstall", "卸载", "trash", true, "uninstall_software:2"},
    };
    open_menu(2, 100, 100);
    QQuickItem* panel = item("software_menu_panel");
    ASSERT_NE(panel, nullptr);
    double top = -1;
    for (const Entry& e : entries) {
        QQuickItem* it = item(QString::fromLatin1(e.name));
        ASSERT_NE(it, nullptr);
        const QRectF r = test::rect_in(it, panel);
        EXPECT_GT(r.y(), top) << e.name << " comes after the one before";
        top = r.y();
        EXPECT_EQ(r.x(), 8);
        EXPECT_EQ(r.size(), QSizeF(160, 34));
        EXPECT_EQ(it->property("text").toString(), QString::fromUtf8(e.text));
        EXPECT_EQ(it->property("icon").toString(), QString::fromLatin1(e.icon));
        EXPECT_EQ(it->property("danger").toBool(), e.danger);
    }
    EXPECT_EQ(test::rect_in(item("menu_uninstall"), panel).y(), 84);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        open_menu(2, 100, 100);
        calls.clear();
        click(item(QString::fromLatin1(e.name)), Qt::RightButton);
        EXPECT_TRUE(calls.empty()) << "the right button activates nothing";
        click(item(QString::fromLatin1(e.name)));
        EXPECT_EQ(calls, (std::vector<std::string>{e.fired, "close_software_menu"}));
    }

    // Dismissal: a left press anywhere outside the menu (a row, whose presses
    // are ignored now, the page's empty info row, the main panel's header, the
    // blank page below the list, the title bar); not a right press on a row,
    // nor a press on the panel.
    struct Dismiss {
        const char* what;
        std::function<void()> act;
        bool closes;
    };
    const Dismiss ways[] = {
        {"a press on a row",
         [&] {
             press(item("software_row_0"), {300, 40}, Qt::LeftButton);
         },
         true},
        {"a right press on a row",
         [&] {
             press(item("software_row_0"), {300, 40}, Qt::RightButton);
         },
         false},
        {"the info row's empty middle",
         [&] {
             press(item("software_info_row"), {500, 16}, Qt::LeftButton);
         },
         true},
        {"the main panel's header",
         [&] {
             press(item("main_panel"), {300, 30}, Qt::LeftButton);
         },
         true},
        {"the blank page below the list",
         [&] {
             QQuickItem* panel = item("main_panel");
             ASSERT_NE(panel, nullptr);
             press(panel, {panel->width() / 2, panel->height() - 30}, Qt::LeftButton);
         },
         true},
        {"the window's title bar",
         [&] {
             press(window->contentItem(), {window->width() / 2.0, 18}, Qt::LeftButton);
         },
         true},
        {"between the panel's entries",
         [&] {
             press(item("software_menu_panel"), {88, 42}, Qt::LeftButton);
         },
         false},
    };
    for (const Dismiss& d : ways) {
        SCOPED_TRACE(d.what);
        open_menu(1, 500, 400);
        calls.clear();
        d.act();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "close_software_menu"), d.closes ? 1 : 0);
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& c) { return c.rfind("open_software_menu", 0) == 0; }),
                  0)
            << "a press while the menu is open neither moves nor reopens it";
    }
}

// With the action menu open the rows ignore the pointer, and the press that
// closes the menu does not reach them once it is closed: a left press on
// another row only closes the menu, a right press neither closes nor moves
// it; buttons outside the menu still act, and the menu closes. The handlers
// act as the backend's do, so a closed menu lets the rows take presses again
// at once. With the details open, presses on rows do nothing.
TEST_F(SoftwarePage, RowPressesWhileTheMenuIsOpenOnlyCloseIt) {
    window->resize(1000, 700);
    mw.set_software_rows(programs(4));
    settle();
    mw.on_open_software_menu([this](int row, float x, float y) {
        calls.push_back("open_software_menu:" + num(row));
        mw.set_selected_software_row(row);
        mw.set_software_details_open(false);
        mw.set_software_menu_x(x);
        mw.set_software_menu_y(y);
        mw.set_software_menu_open(true);
    });
    mw.on_close_software_menu([this] {
        calls.push_back("close_software_menu");
        mw.set_software_menu_open(false);
    });
    mw.on_show_software_details([this](int row) {
        calls.push_back("show_software_details:" + num(row));
        mw.set_selected_software_row(row);
        mw.set_software_details_open(true);
    });
    mw.on_close_software_details([this] {
        calls.push_back("close_software_details");
        mw.set_selected_software_row(-1);
        mw.set_software_details_open(false);
    });
    auto row = [&](int i) { return item(QStringLiteral("software_row_%1").arg(i)); };
    auto open_menu_on = [&](int i) {
        press(row(i), {300, 40}, Qt::RightButton);
        ASSERT_EQ(calls, std::vector<std::string>{"open_software_menu:" + num(i)});
        ASSERT_NE(find("software_menu_panel"), nullptr);
        calls.clear();
    };

    open_menu_on(0);
    const QRectF panel = in_window(item("software_menu_panel"));
    press(row(2), {300, 40}, Qt::RightButton);
    EXPECT_TRUE(calls.empty()) << "a right press on another row";
    ASSERT_NE(find("software_menu_panel"), nullptr) << "the menu stays open";
    EXPECT_EQ(in_window(item("software_menu_panel")), panel) << "where it was";
    EXPECT_EQ(mw.get_selected_software_row(), 0);

    press(row(2), {300, 40}, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"close_software_menu"}) << "a left press on another row";
    EXPECT_EQ(find("software_menu_panel"), nullptr);
    EXPECT_FALSE(mw.get_software_details_open());
    EXPECT_EQ(find("details_card"), nullptr) << "no details of the row pressed";
    calls.clear();

    // Buttons outside the menu: the toolbar's "重新加载", a row's "卸载".
    open_menu_on(1);
    click(item("software_reload"));
    EXPECT_EQ(calls, (std::vector<std::string>{"reload_software", "close_software_menu"}));
    calls.clear();
    open_menu_on(1);
    click(in_row(3, "uninstall_button"));
    EXPECT_EQ(calls, (std::vector<std::string>{"uninstall_software:3", "close_software_menu"}));
    calls.clear();

    // With the menu closed a row takes presses again; with the details open
    // it takes none.
    press(row(1), {300, 40}, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"close_software_menu", "show_software_details:1"}));
    ASSERT_NE(find("details_card"), nullptr);
    calls.clear();
    press(row(2), {300, 40}, Qt::LeftButton);
    press(row(2), {300, 40}, Qt::RightButton);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mw.get_selected_software_row(), 1);
    EXPECT_EQ(find("software_menu_panel"), nullptr);
}

}  // namespace
}  // namespace brenvo::ui
