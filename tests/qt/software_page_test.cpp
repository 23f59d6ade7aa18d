// The software page in the whole window, offscreen: the toolbar's widths, the
// search field (each edit, its own menu), sort key and direction, the rows'
// layout, picture or glyph tile and pointer rules, the footers, load-more at
// the page host's boundary; and the page with its menu and dialogs drawn
// light and dark.
#include "software_page.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "theme/theme.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using brenvo::test::programs;
using brenvo::test::pump_until;
using brenvo::test::SoftwarePage;
using brenvo::test::solid_picture;

namespace colour = brenvo::test::colour;

// The two buttons keep their content width; the field and the chooser share
// the rest equally and stop at 120 and 108.
TEST_F(SoftwarePage, ToolbarSharesTheRestBetweenFieldAndChooser) {
    for (int w : {900, 600, 300}) {
        SCOPED_TRACE(w);
        page_width(w);
        QQuickItem* field = item("software_search");
        QQuickItem* chooser = item("software_sort");
        QQuickItem* direction = item("software_direction");
        QQuickItem* reload = item("software_reload");
        ASSERT_TRUE(field && chooser && direction && reload);
        EXPECT_DOUBLE_EQ(item("software_page")->width(), w);
        EXPECT_DOUBLE_EQ(direction->width(), direction->implicitWidth());
        EXPECT_DOUBLE_EQ(reload->width(), reload->implicitWidth());
        for (QQuickItem* it : {field, chooser, direction, reload}) EXPECT_DOUBLE_EQ(it->height(), 40);
        const double rest = w - direction->width() - reload->width() - 24;
        if (rest >= 240) {
            EXPECT_NEAR(field->width(), rest / 2, 0.51);
            EXPECT_NEAR(chooser->width(), rest / 2, 0.51);
        } else {
            EXPECT_GE(field->width(), 120);
            EXPECT_GE(chooser->width(), 108);
        }
        EXPECT_DOUBLE_EQ(chooser->x(), field->x() + field->width() + 8);
        EXPECT_DOUBLE_EQ(direction->x(), chooser->x() + chooser->width() + 8);
        EXPECT_DOUBLE_EQ(reload->x(), direction->x() + direction->width() + 8);
    }
    page_width(220);
    EXPECT_DOUBLE_EQ(item("software_search")->width(), 120) << "the field never goes below its minimum";
    EXPECT_DOUBLE_EQ(item("software_sort")->width(), 108);
}

// Every edit reaches the backend with the text already written; the menu's
// paste counts as an edit; the backend's own write fires nothing.
TEST_F(SoftwarePage, EachEditOfTheSearchFiresTheSearch) {
    page_width(900);
    QQuickItem* field = item("software_search");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("搜索软件"));
    click(field);
    for (char c : std::string("abc")) QTest::keyClick(window, c);
    settle();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"search_software:a", "search_software:ab", "search_software:abc"}));

    calls.clear();
    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"search_software:ab"})) << "Enter fires nothing of its own";

    calls.clear();
    mw.set_software_search_text("微信");
    settle();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("微信"));
    EXPECT_TRUE(calls.empty()) << "a write of the backend is no edit";

    // The field's own menu: its entries in order, and its paste is an edit.
    QGuiApplication::clipboard()->setText(QStringLiteral("浏览器"));
    QMetaObject::invokeMethod(field, "selectAll");
    press(field, {20, 20}, Qt::RightButton);
    QObject* menu = field->findChild<QObject*>(QStringLiteral("software_search_menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(pump_until([&] { return menu->property("opened").toBool(); }));
    QStringList entries;
    for (const char* name : {"menu_undo", "menu_redo", "menu_cut", "menu_copy", "menu_paste", "menu_delete",
                             "menu_select_all"}) {
        QObject* e = menu->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        entries << e->property("text").toString();
    }
    EXPECT_EQ(entries, (QStringList{"撤销", "重做", "剪切", "复制", "粘贴", "删除", "全选"}));
    QObject* paste = menu->findChild<QObject*>(QStringLiteral("menu_paste"));
    ASSERT_TRUE(paste->property("enabled").toBool());
    QMetaObject::invokeMethod(paste, "triggered");
    settle();
    EXPECT_EQ(mw.get_software_search_text(), "浏览器");
    EXPECT_EQ(calls, (std::vector<std::string>{"search_software:浏览器"}));
}

// In the dark theme the search field's edge and the edge of its menu stand
// out from what lies around them (3:1), so both can be found.
TEST_F(SoftwarePage, SearchFieldAndItsMenuCanBeFoundInTheDarkTheme) {
    test::set_dark_theme(true);
    page_width(900);
    QQuickItem* field = item("software_search");
    ASSERT_NE(field, nullptr);
    auto left_edge = [](const QRectF& r) {
        return QRectF(r.left(), r.top() + r.height() / 4, 2, r.height() / 2);
    };
    QImage shot = window->grabWindow();
    QRectF edge = left_edge(in_window(field));
    const QColor beside = shot.pixelColor((edge.topLeft() - QPointF(3, 0)).toPoint());
    EXPECT_GE(test::strongest_contrast(shot, edge, beside), 3.0)
        << "the field on " << beside.name().toStdString();

    press(field, {20, 20}, Qt::RightButton);
    QObject* menu = field->findChild<QObject*>(QStringLiteral("software_search_menu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(pump_until([&] { return menu->property("opened").toBool(); }));
    settle();
    shot = window->grabWindow();
    QQuickItem* back = menu->property("background").value<QQuickItem*>();
    ASSERT_NE(back, nullptr);
    edge = left_edge(in_window(back));
    const QColor fill = shot.pixelColor((in_window(back).bottomRight() - QPointF(6, 6)).toPoint());
    EXPECT_GE(test::strongest_contrast(shot, edge, fill), 3.0) << "the menu's edge on its fill";
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(pump_until([&] { return !menu->property("visible").toBool(); }));
}

TEST_F(SoftwarePage, SortKeyDirectionAndReload) {
    page_width(900);
    mw.set_software_sort_order(false);
    settle();
    EXPECT_EQ(text("software_direction"), QStringLiteral("升序"));
    EXPECT_EQ(item("software_direction")->property("icon").toString(), QStringLiteral("sort-up"));
    EXPECT_EQ(text("software_direction_tag"), QStringLiteral("按正序"));
    click(item("software_direction"));
    EXPECT_TRUE(mw.get_software_sort_order());
    EXPECT_EQ(text("software_direction"), QStringLiteral("降序"));
    EXPECT_EQ(item("software_direction")->property("icon").toString(), QStringLiteral("sort-down"));
    EXPECT_EQ(text("software_direction_tag"), QStringLiteral("按倒序"));

    QQuickItem* chooser = item("software_sort");
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->property("count").toInt(), 3);
    QMetaObject::invokeMethod(chooser, "activated", Q_ARG(int, 2));
    settle();
    EXPECT_EQ(mw.get_software_sort_key(), 2);
    mw.set_software_sort_key(1);
    settle();
    EXPECT_EQ(chooser->property("currentIndex").toInt(), 1);
    EXPECT_EQ(chooser->property("displayText").toString(), QStringLiteral("软件名称"));

    calls.clear();
    click(item("software_reload"));
    EXPECT_EQ(calls, (std::vector<std::string>{"reload_software"}));
}

// On a 900 px page: the slots at 12, 70 (560 wide), 642 and 802; the pointer
// area from 49 to 851; a picture in its frame, else the glyph tile.
TEST_F(SoftwarePage, RowLayoutAndTileChoice) {
    page_width(900);
    auto rows = programs(2);
    rows[0].icon = solid_picture(200, 40, 40);
    rows[1].selected = true;
    mw.set_software_rows(rows);
    settle();
    QQuickItem* row0 = item("software_row_0");
    ASSERT_NE(row0, nullptr);
    EXPECT_DOUBLE_EQ(row0->width(), 900);
    EXPECT_DOUBLE_EQ(row0->height(), 88);
    struct Slot {
        const char* name;
        double x, width;
    };
    for (const Slot& s :
         {Slot{"icon_slot", 12, 46}, Slot{"name_column", 70, 560}, Slot{"details_column", 642, 148},
          Slot{"button_slot", 802, 86}, Slot{"pointer_area", 49, 802}}) {
        QQuickItem* it = in_row(0, s.name);
        ASSERT_NE(it, nullptr) << s.name;
        const QRectF r = test::rect_in(it, row0);
        EXPECT_DOUBLE_EQ(r.x(), s.x) << s.name;
        EXPECT_DOUBLE_EQ(r.width(), s.width) << s.name;
    }
    EXPECT_DOUBLE_EQ(test::rect_in(in_row(0, "uninstall_button"), row0).y(), 12 + 15);

    // Picture: the bordered 46 px frame and the image at 38 x 38.
    EXPECT_TRUE(in_row(0, "icon_frame")->isVisible());
    EXPECT_FALSE(in_row(0, "fallback_tile")->isVisible());
    QQuickItem* picture = in_row(0, "icon_picture");
    EXPECT_EQ(test::rect_in(picture, row0), QRectF(16, 25, 38, 38));
    const QImage shot = window->grabWindow();
    const QPointF mid = picture->mapToScene({19, 19});
    EXPECT_EQ(shot.pixelColor(mid.toPoint()).name(), QStringLiteral("#c82828")) << "the picture is drawn";

    // No picture: the tile with the entry's glyph and tone.
    QQuickItem* tile = in_row(1, "fallback_tile");
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_FALSE(in_row(1, "icon_frame")->isVisible());
    EXPECT_EQ(tile->property("icon").toString(), QStringLiteral("box"));
    EXPECT_EQ(tile->property("tone").toInt(), 1);
    EXPECT_DOUBLE_EQ(tile->width(), 46);

    // Selected colours against plain ones.
    EXPECT_EQ(test::color_of(row0), QColor(colour::surface.light));
    EXPECT_EQ(test::border_color(row0), QColor(colour::border.light));
    EXPECT_EQ(test::color_of(item("software_row_1")), QColor(colour::accent_faint.light));
    EXPECT_EQ(test::border_color(item("software_row_1")), QColor("#c9d9fb"));

    // A reload that changes the picture in place draws the new one at once,
    // and one that drops it shows the tile.
    rows[0].icon = solid_picture(40, 40, 200);
    mw.set_software_rows(rows);
    settle();
    EXPECT_EQ(window->grabWindow().pixelColor(mid.toPoint()).name(), QStringLiteral("#2828c8"));
    rows[0].icon = {};
    mw.set_software_rows(rows);
    settle();
    EXPECT_FALSE(in_row(0, "icon_frame")->isVisible());
    EXPECT_TRUE(in_row(0, "fallback_tile")->isVisible());

    // A long name is cut, the row keeps its height.
    rows[0].name = std::string(300, 'W');
    mw.set_software_rows(rows);
    settle();
    QQuickItem* name_line = test::find_item(in_row(0, "name_column"), "line_1");
    ASSERT_NE(name_line, nullptr);
    EXPECT_TRUE(name_line->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(item("software_row_0")->height(), 88);
}

// Presses: only inside the pointer area, left opens the details, right the
// menu at the press relative to the main panel; nothing while an overlay is
// open, but "卸载" always.
TEST_F(SoftwarePage, RowPressesAndTheirMapping) {
    page_width(900);
    mw.set_software_rows(programs(3));
    settle();
    QQuickItem* row = item("software_row_1");
    ASSERT_NE(row, nullptr);
    press(row, {20, 40}, Qt::LeftButton);
    press(row, {20, 40}, Qt::RightButton);
    press(row, {60, 40}, Qt::MiddleButton);
    EXPECT_TRUE(calls.empty()) << "left of the pointer area, or another button";

    press(row, {60, 40}, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"close_software_menu", "show_software_details:1"}));

    calls.clear();
    QQuickItem* area = in_row(1, "pointer_area");
    const QPointF at = area->mapToScene({100, 40});
    press(area, {100, 40}, Qt::RightButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "open_software_menu:1," + num(at.x() - 258) + "," + num(at.y() - 48));

    calls.clear();
    mw.set_software_details_open(true);
    settle();
    press(row, {60, 40}, Qt::LeftButton);
    press(row, {60, 40}, Qt::RightButton);
    EXPECT_TRUE(calls.empty()) << "the rows ignore presses while the details are open";
    mw.set_software_details_open(false);
    mw.set_software_menu_open(true);
    settle();
    press(row, {60, 40}, Qt::RightButton);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "open_software_menu:1,0,0"), 0);
    calls.clear();
    click(in_row(2, "uninstall_button"));
    EXPECT_EQ(calls.back(), "uninstall_software:2") << "the button does not depend on the pointer area";
}

// The list: 88 per row, 36 per footer, 8 between; the end footer once all is
// shown, the loading chip and footer together, nothing for an empty result.
TEST_F(SoftwarePage, FootersAndContentHeight) {
    page_width(900);
    struct Case {
        int rows;
        bool has_more, loading;
        bool end_footer;
        double list_height;
    };
    const Case cases[] = {
        {0, false, false, false, 0},
        {3, false, false, true, 3 * 88 + 36 + 3 * 8},
        {3, true, false, false, 3 * 88 + 2 * 8},
        {3, true, true, false, 3 * 88 + 36 + 3 * 8},
        {0, true, true, false, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rows << " rows, more " << c.has_more << ", loading " << c.loading);
        mw.set_software_rows(programs(c.rows));
        mw.set_software_has_more(c.has_more);
        mw.set_software_loading_more(c.loading);
        settle();
        EXPECT_EQ(item("software_end_footer")->isVisible(), c.end_footer);
        EXPECT_EQ(item("software_loading_footer")->isVisible(), c.loading);
        EXPECT_EQ(item("software_loading_chip")->isVisible(), c.loading);
        EXPECT_DOUBLE_EQ(item("software_list")->height(), c.list_height);
        EXPECT_DOUBLE_EQ(item("software_page")->height(), 40 + 12 + 32 + 12 + c.list_height);
    }
    mw.set_software_rows(programs(2));
    mw.set_software_has_more(false);
    mw.set_software_loading_more(true);
    settle();
    QQuickItem* end = item("software_end_footer");
    QQuickItem* line = test::find_item(end, "footer_text");
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("—— 已显示全部 ——"));
    EXPECT_EQ(line->property("font").value<QFont>().pixelSize(), 11);
    EXPECT_EQ(test::color_of(line), QColor(colour::text_faint.light));
    EXPECT_NEAR(line->y() + line->height() / 2, 18, 0.51);
    EXPECT_NEAR(line->x() + line->width() / 2, 450, 0.51);
    QQuickItem* loading = test::find_item(item("software_loading_footer"), "footer_text");
    EXPECT_EQ(loading->property("text").toString(), QStringLiteral("正在加载更多..."));
    EXPECT_EQ(loading->property("font").value<QFont>().pixelSize(), 12);
    // The chip sits at the right end of the info row.
    const QRectF chip = test::rect_in(item("software_loading_chip"), item("software_info_row"));
    EXPECT_NEAR(chip.right(), 900, 0.05);
    EXPECT_EQ(item("software_loading_chip")->property("text").toString(), QStringLiteral("加载中..."));
}

// The page host's poll asks for more only within 120 px of the end; a
// backend that appends 40 rows per call grows the page until all is shown.
TEST_F(SoftwarePage, LoadMoreAtTheHostsBoundary) {
    page_width(900, 700);
    int shown = 40;
    const int total = 100;
    auto publish = [&] {
        mw.set_software_rows(programs(shown));
        mw.set_software_has_more(shown < total);
        mw.set_software_count_text(shown < total ? "已加载 " + std::to_string(shown) + " / 共 " +
                                                       std::to_string(total) + " 个"
                                                 : std::to_string(total) + " 个");
    };
    mw.on_load_more_software([&] {
        calls.push_back("load_more_software");
        shown = std::min(total, shown + 40);
        publish();
    });
    publish();
    settle();
    QObject* timer =
        find(QStringLiteral("page_host"))->findChild<QObject*>(QStringLiteral("load_more_timer"));
    ASSERT_NE(timer, nullptr);
    auto* flick = qobject_cast<QQuickItem*>(item("page_scroll")->property("contentItem").value<QObject*>());
    ASSERT_NE(flick, nullptr);
    auto poll = [&] {
        QMetaObject::invokeMethod(timer, "triggered");
        settle();
    };
    auto scroll_to = [&](double distance_to_end) {
        const double end = flick->property("contentHeight").toDouble() - flick->height();
        flick->setProperty("contentY", end - distance_to_end);
        settle();
    };
    poll();
    EXPECT_TRUE(calls.empty()) << "at the top of 40 rows";
    scroll_to(121);
    poll();
    EXPECT_TRUE(calls.empty()) << "121 px from the end";
    scroll_to(120);
    poll();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(mw.get_software_rows().size(), 80u);
    EXPECT_EQ(text("software_summary_tag"), QStringLiteral("已加载 80 / 共 100 个"));
    EXPECT_FALSE(item("software_end_footer")->isVisible());
    scroll_to(0);
    poll();
    EXPECT_EQ(mw.get_software_rows().size(), 100u);
    EXPECT_FALSE(timer->property("running").toBool()) << "nothing more to ask for";
    EXPECT_EQ(text("software_summary_tag"), QStringLiteral("100 个"));
    EXPECT_TRUE(item("software_end_footer")->isVisible());
}

// The page with pictures, the open menu, the details (with long texts, and
// with words longer than a line) and the residue dialog, light and dark, at
// the smallest window and a large one, for people to look at
// ($BRENVO_SHOTS_DIR, else a temporary folder); each shot checks the colour
// of its card.
TEST_F(SoftwarePage, DrawnLightAndDark) {
    QTemporaryDir scratch;
    const QByteArray wanted = qgetenv("BRENVO_SHOTS_DIR");
    const QString out_dir = wanted.isEmpty() ? scratch.path() : QString::fromLocal8Bit(wanted);
    ASSERT_TRUE(QDir().mkpath(out_dir));
    auto rows = programs(6);
    rows[0].icon = solid_picture(37, 99, 235);
    rows[2].icon = solid_picture(29, 154, 108);
    rows[1].selected = true;
    rows[3].name = "晴空笔记专业版 团队协作与同步 Enterprise Edition with Extended Support and Tools";
    rows[3].publisher = "晴空软件科技有限公司 Qingkong Software Technology Company Limited International";
    rows[3].location =
        "C:\\Program Files\\Qingkong Software\\晴空笔记专业版\\Enterprise Edition\\"
        "12.4.1\\x64\\bin\\plugins\\sync\\and\\more\\folders\\below";
    // A short word before one longer than the line.
    rows[4].name = "Ab QingkongNotesProfessionalEditionForTeamsAndLargeOrganisations";
    rows[4].publisher = "Ab QingkongSoftwareTechnologyCompanyLimitedInternationalDivisionPartners";
    rows[4].location = "D:/Program Files/QingkongNotesProfessionalEditionForTeamsAndLargeOrganisations64";
    rows[5].name = std::string(200, 'W');
    rows[5].publisher = std::string(200, 'P');
    rows[5].version = "12.4.1-" + std::string(120, '9');
    rows[5].location = std::string(200, 'L');
    mw.set_software_rows(rows);
    mw.set_software_count_text("已加载 6 / 共 9 个");
    mw.set_software_has_more(true);
    mw.set_residue_program_name("程序 1");
    mw.set_residue_summary("2 个文件/目录残留 · 1 个卸载注册表项 · 5 个文件 · 可释放 3.0 MB");
    mw.set_residue_count_text("3 项");
    mw.set_residue_size("3.0 MB");
    mw.set_residue_paths_text(
        "C:\\ProgramData\\程序 1\nC:\\Users\\user\\AppData\\Local\\程序 1\n"
        "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\程序 1\n"
        "C:\\Users\\user\\AppData\\Roaming\\程序 1\\Plugins\\Sync\\Cache\\Thumbnails\\"
        "Very Long Folder Name Of The Program\\data.db\n"
        "C:\\Users\\user\\Documents\\程序 1\nC:\\Program Files\\程序 1");
    struct Shot {
        const char* name;
        std::function<void()> set;
        const char* card;
    };
    const Shot shots[] = {
        {"software-page", [&] {}, "software_row_0"},
        {"software-menu", [&] { open_menu(1, 300, 250); }, "software_menu_panel"},
        {"software-details",
         [&] {
             mw.set_software_menu_open(false);
             mw.set_software_details_open(true);
         },
         "details_card"},
        {"software-details-long",
         [&] {
             mw.set_selected_software_row(3);
             mw.set_software_details_open(true);
         },
         "details_card"},
        {"software-details-short-word",
         [&] {
             mw.set_selected_software_row(4);
             mw.set_software_details_open(true);
         },
         "details_card"},
        {"software-details-words",
         [&] {
             mw.set_selected_software_row(5);
             mw.set_software_details_open(true);
         },
         "details_card"},
        {"software-residue",
         [&] {
             mw.set_selected_software_row(1);
             mw.set_software_details_open(false);
             mw.set_residue_dialog_open(true);
         },
         "residue_panel"},
    };
    for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
        window->resize(size);
        for (bool dark : {false, true}) {
            test::set_dark_theme(dark);
            mw.set_software_menu_open(false);
            mw.set_software_details_open(false);
            mw.set_residue_dialog_open(false);
            for (const Shot& shot : shots) {
                SCOPED_TRACE(shot.name);
                shot.set();
                settle();
                QQuickItem* card = item(QString::fromLatin1(shot.card));
                ASSERT_NE(card, nullptr);
                const QImage image = window->grabWindow();
                const QPoint inside = card->mapToScene({card->width() - 30, card->height() - 4}).toPoint();
                const QColor want(dark ? colour::surface.dark : colour::surface.light);
                EXPECT_EQ(image.pixelColor(inside).name(), want.name()) << "the card in the theme's colour";
                ASSERT_TRUE(image.save(out_dir + QStringLiteral("/%1-%2-%3x%4.png")
                                                     .arg(shot.name, dark ? "dark" : "light")
                                                     .arg(size.width())
                                                     .arg(size.height())));
            }
        }
    }
}

}  // namespace
}  // namespace brenvo::ui
