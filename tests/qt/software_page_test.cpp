// The software page in the whole window, offscreen: the toolbar's widths, the
// search field (each edit, its own menu), sort key and direction, the rows'
// layout, picture or glyph tile and pointer rules, the footers, load-more at
// the page host's boundary; then the action menu (placement, entries,
// dismissal), the details dialog and the residue dialog.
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

using brenvo::test::pump_until;
using brenvo::test::WarningCollector;
namespace colour = brenvo::test::colour;

// A 64 x 64 picture of one colour, premultiplied as the backend draws it.
Image solid_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b, int side = 64) {
    Image out;
    out.width = side;
    out.height = side;
    out.rgba.reserve(static_cast<std::size_t>(side) * side * 4);
    for (int i = 0; i < side * side; ++i) out.rgba.insert(out.rgba.end(), {r, g, b, 255});
    return out;
}

rows::SoftwareEntry program(int i, Image icon = {}) {
    rows::SoftwareEntry e;
    e.icon = std::move(icon);
    e.name = "程序 " + std::to_string(i);
    e.version = "1." + std::to_string(i);
    e.publisher = "发布者 " + std::to_string(i);
    e.size_text = std::to_string(i) + " MB";
    e.install_date = "2024-01-0" + std::to_string(i % 9 + 1);
    e.location = "C:\\Programs\\P" + std::to_string(i);
    e.icon_name = "box";
    e.tone = i % 5;
    return e;
}

std::vector<rows::SoftwareEntry> programs(int n) {
    std::vector<rows::SoftwareEntry> out;
    for (int i = 0; i < n; ++i) out.push_back(program(i));
    return out;
}

class SoftwarePage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"));
        MainWindowAdapter::set_instance(&adapter);
        mw.set_nav_items({{"software", "软件管理", "已安装软件", 0, true}});
        mw.set_software_sort_options({"最近安装", "软件名称", "软件大小"});
        mw.on_search_software(
            [this] { calls.push_back("search_software:" + mw.get_software_search_text()); });
        mw.on_reload_software([this] { calls.push_back("reload_software"); });
        mw.on_load_more_software([this] { calls.push_back("load_more_software"); });
        mw.on_close_software_menu([this] { calls.push_back("close_software_menu"); });
        mw.on_close_software_details([this] { calls.push_back("close_software_details"); });
        mw.on_keep_uninstall_residue([this] { calls.push_back("keep_uninstall_residue"); });
        mw.on_clean_uninstall_residue([this] { calls.push_back("clean_uninstall_residue"); });
        mw.on_show_software_details(
            [this](int row) { calls.push_back("show_software_details:" + num(row)); });
        mw.on_open_software_location(
            [this](int row) { calls.push_back("open_software_location:" + num(row)); });
        mw.on_uninstall_software([this](int row) { calls.push_back("uninstall_software:" + num(row)); });
        mw.on_open_software_menu([this](int row, float x, float y) {
            calls.push_back("open_software_menu:" + num(row) + "," + num(x) + "," + num(y));
        });
        engine = std::make_unique<QQmlApplicationEngine>();
        window = test::load_main_window(*engine);
        ASSERT_NE(window, nullptr);
        mw.set_current_page(3);
        settle();
    }
    void TearDown() override {
        engine.reset();
        test::set_dark_theme(false);
        MainWindowAdapter::set_instance(nullptr);
        const QStringList seen = warnings.warnings();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }
    static std::string num(double v) { return QString::number(v, 'g', 6).toStdString(); }

    void settle() {
        pump_until([] { return false; }, 20);
        window->contentItem()->polish();
        QCoreApplication::processEvents();
        window->grabWindow();
    }
    // A window size whose software page is `page_width` wide: the main
    // panel starts at 258, keeps 12 on the right, 14 inside and the page
    // host's 32 px gutter.
    void page_width(int w, int height = 700) {
        window->resize(w + 258 + 12 + 28 + 32, height);
        settle();
    }
    QQuickItem* find(const QString& name) const { return test::find_item(window->contentItem(), name); }
    QQuickItem* item(const QString& name) const {
        QQuickItem* it = find(name);
        EXPECT_NE(it, nullptr) << name.toStdString();
        return it;
    }
    QQuickItem* in_row(int row, const char* part) const {
        QQuickItem* r = item(QStringLiteral("software_row_%1").arg(row));
        return r ? test::find_item(r, QString::fromLatin1(part)) : nullptr;
    }
    QRectF in_window(const QQuickItem* it) const {
        return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())) : QRectF();
    }
    void press(QQuickItem* it, QPointF local, Qt::MouseButton button) {
        ASSERT_NE(it, nullptr);
        const QPoint at = it->mapToScene(local).toPoint();
        QTest::mousePress(window, button, Qt::NoModifier, at);
        QTest::mouseRelease(window, button, Qt::NoModifier, at);
        settle();
    }
    void click(QQuickItem* it, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(it, nullptr);
        QTest::mouseClick(window, button, Qt::NoModifier, in_window(it).center().toPoint());
        settle();
    }
    // The text an item shows: a clamped one's whole text, without the
    // break chances it is laid out with.
    QString text(const QString& name) const {
        QQuickItem* it = find(name);
        if (!it) return QStringLiteral("(absent)");
        const QVariant whole = it->property("full_text");
        return whole.isValid() ? whole.toString() : it->property("text").toString();
    }
    void open_menu(int row, float x, float y) {
        mw.set_selected_software_row(row);
        mw.set_software_menu_x(x);
        mw.set_software_menu_y(y);
        mw.set_software_menu_open(true);
        settle();
    }

    WarningCollector warnings;
    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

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

// The dialog follows one record of the list, live; its card is centred and
// capped; long texts wrap inside the fixed card; only the buttons react.
TEST_F(SoftwarePage, DetailsDialogShowsTheSelectedRecord) {
    struct Size {
        int w, h;
        QRectF card;
    };
    auto rows = programs(3);
    rows[1].icon = solid_picture(10, 150, 10);
    mw.set_software_rows(rows);
    mw.set_selected_software_row(1);
    mw.set_software_details_open(true);
    for (const Size& s : {Size{1280, 800, {380, 181, 520, 438}}, Size{900, 480, {190, 60, 520, 408}},
                          Size{560, 480, {32, 60, 496, 408}}}) {
        SCOPED_TRACE(s.w);
        window->resize(s.w, s.h);
        settle();
        EXPECT_EQ(in_window(item("details_card")), s.card);
    }
    window->resize(1000, 700);
    settle();
    EXPECT_EQ(text("details_title"), QStringLiteral("程序 1"));
    EXPECT_EQ(text("details_version"), QStringLiteral("1.1"));
    EXPECT_EQ(text("details_publisher"), QStringLiteral("发布者 1"));
    EXPECT_EQ(text("details_size"), QStringLiteral("1 MB"));
    EXPECT_EQ(text("details_location"), QStringLiteral("C:\\Programs\\P1"));
    EXPECT_TRUE(item("details_icon_frame")->isVisible());
    EXPECT_FALSE(item("details_fallback_tile")->isVisible());
    EXPECT_EQ(test::rect_in(item("details_picture"), item("details_card")), QRectF(25, 25, 46, 46));
    const QRectF buttons = in_window(item("details_buttons"));
    const QRectF card = in_window(item("details_card"));
    EXPECT_LE(buttons.bottom(), card.bottom()) << "the buttons stay on the card";
    EXPECT_GE(buttons.bottom(), card.bottom() - 20) << "the gap takes what is left";
    EXPECT_NEAR(item("details_open_location")->width() - item("details_open_location")->implicitWidth(),
                item("details_uninstall")->width() - item("details_uninstall")->implicitWidth(), 0.01);
    EXPECT_DOUBLE_EQ(in_window(item("details_uninstall")).right(), buttons.right());

    // A refresh of the list re-reads the record; another selection shows another.
    rows[1].publisher = "新的发布者";
    rows[1].icon = {};
    mw.set_software_rows(rows);
    settle();
    EXPECT_EQ(text("details_publisher"), QStringLiteral("新的发布者"));
    EXPECT_TRUE(item("details_fallback_tile")->isVisible());
    EXPECT_EQ(test::rect_in(item("details_fallback_tile"), item("details_card")), QRectF(25, 25, 46, 46));
    // The glyph tile has the picture frame's corners, 16 px: along its
    // diagonal the pixel 4 in from the corner lies outside that curve (it
    // would be inside a 14 px one), the pixel 5 in inside it.
    auto apart = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::set_dark_theme(dark);
        settle();
        const QImage shot = window->grabWindow();
        const QPoint corner = in_window(item("details_fallback_tile")).topLeft().toPoint();
        const QColor card = colour::surface.in(dark);
        const QColor tile = colour::success_soft.in(dark);  // the row's tone 1
        EXPECT_EQ(shot.pixelColor(corner + QPoint(5, 5)), tile);
        const QColor edge = shot.pixelColor(corner + QPoint(4, 4));
        EXPECT_LT(apart(edge, card), apart(edge, tile)) << edge.name().toStdString();
        EXPECT_EQ(shot.pixelColor(corner + QPoint(23, 0)), tile) << "the top edge is straight";
    }
    test::set_dark_theme(false);
    settle();

    // A long title wraps; the card keeps its height and the close button its place.
    const double header_before = item("details_header")->height();
    rows[1].name =
        "一个名字非常长的程序 " + std::string(12, 'x') + " 带着很多很多的单词 and many words to wrap";
    mw.set_software_rows(rows);
    settle();
    EXPECT_GT(item("details_title")->height(), 30) << "the title wraps";
    EXPECT_GT(item("details_header")->height(), header_before);
    EXPECT_DOUBLE_EQ(in_window(item("details_card")).height(), 438);
    EXPECT_DOUBLE_EQ(test::rect_in(item("details_close"), item("details_header")).y(), 0);
    EXPECT_DOUBLE_EQ(test::rect_in(item("details_close"), item("details_header")).right(),
                     item("details_header")->width());

    calls.clear();
    click(item("details_open_location"));
    click(item("details_uninstall"));
    click(item("details_close"));
    EXPECT_EQ(calls, (std::vector<std::string>{"open_software_location:1", "uninstall_software:1",
                                               "close_software_details"}));
    EXPECT_NE(find("details_card"), nullptr) << "the dialog stays until the backend closes it";

    // A press on the card's empty area goes on below, as if the card were
    // not there: with the menu open too, the page under it closes the menu.
    mw.set_software_menu_x(0);
    mw.set_software_menu_y(0);
    mw.set_software_menu_open(true);
    settle();
    calls.clear();
    press(item("details_info_box"), {200, 10}, Qt::LeftButton);
    EXPECT_EQ(calls, (std::vector<std::string>{"close_software_menu"}));

    for (int row : {-1, 3}) {
        mw.set_selected_software_row(row);
        settle();
        EXPECT_EQ(find("details_card"), nullptr) << row;
    }
}

// The card has a fixed size, so whatever the texts, every one stays inside
// its box and the buttons keep their 20 px from the card's foot and at least
// 16 below the info box; texts cut to fit end in an ellipsis and keep their
// whole text, and short ones are not cut.
TEST_F(SoftwarePage, DetailsCardKeepsLongTextsInside) {
    auto rows = programs(2);
    rows::SoftwareEntry& longest = rows[1];
    longest.name =
        "晴空笔记专业版 团队协作与同步 Enterprise Edition with Extended Support and Tools "
        "for Large Organisations";
    longest.version = "12.4.1.20241231 (64 位)";
    longest.publisher =
        "晴空软件科技有限公司 Qingkong Software Technology Company Limited "
        "International Division and Partners";
    longest.location =
        "C:\\Program Files\\Qingkong Software\\晴空笔记专业版\\Enterprise Edition\\"
        "12.4.1.20241231\\x64\\bin\\plugins\\sync\\" +
        std::string(120, 'p');
    struct Case {
        int w, h;
        bool long_texts;
    };
    for (const Case& c :
         {Case{1280, 800, false}, Case{1280, 800, true}, Case{560, 480, false}, Case{560, 480, true}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.long_texts ? " long" : " short"));
        window->resize(c.w, c.h);
        mw.set_software_rows(rows);
        mw.set_selected_software_row(c.long_texts ? 1 : 0);
        mw.set_software_details_open(true);
        settle();
        const QRectF card = in_window(item("details_card"));
        const QRectF header = in_window(item("details_header"));
        const QRectF info = in_window(item("details_info_box"));
        const QRectF buttons = in_window(item("details_buttons"));
        EXPECT_NEAR(buttons.bottom(), card.bottom() - 20, 0.01);
        EXPECT_GE(buttons.top() - info.bottom(), 16 - 0.01);
        EXPECT_LE(header.bottom() + 16 + 1 + 16, info.top() + 0.01);
        const auto inside = [](const QRectF& box, const QRectF& r) {
            return r.left() >= box.left() - 0.01 && r.right() <= box.right() + 0.01 &&
                   r.top() >= box.top() - 0.01 && r.bottom() <= box.bottom() + 0.01;
        };
        const QRectF title = in_window(item("details_title"));
        EXPECT_TRUE(inside(header, title)) << title.bottom() << " " << header.bottom();
        const QRectF info_inner = info.adjusted(12, 12, -12, -12);
        for (QQuickItem* text : item("details_info_box")->findChildren<QQuickItem*>()) {
            if (!text->inherits("QQuickText") || !text->isVisible()) continue;
            EXPECT_TRUE(inside(info_inner, in_window(text)))
                << text->property("text").toString().toStdString() << ": " << in_window(text).bottom()
                << " below " << info_inner.bottom();
        }
        for (const char* name : {"details_title", "details_publisher", "details_location"}) {
            QQuickItem* text = item(name);
            EXPECT_EQ(text->property("truncated").toBool(), c.long_texts) << name;
            EXPECT_GE(text->property("lineCount").toInt(), 1) << name;
            auto* dots = text->findChild<QQuickItem*>(QStringLiteral("clamped_text_ellipsis"));
            ASSERT_NE(dots, nullptr) << name;
            EXPECT_EQ(dots->isVisible(), c.long_texts) << name << ": a cut text ends in an ellipsis";
            if (c.long_texts) {
                EXPECT_TRUE(inside(in_window(text), in_window(dots))) << name;
            }
        }
        EXPECT_EQ(text("details_location"), QString::fromStdString(rows[c.long_texts ? 1 : 0].location))
            << "the whole text stays for the hover tip";
    }
}

// Names, publishers and versions without a blank: the title and the
// publisher break inside the word where it does not fit, the version line is
// cut at its column; nothing runs under "关闭", past the card or over the
// list, and a cut text shows whole under the pointer.
TEST_F(SoftwarePage, DetailsCardBreaksWordsThatDoNotFit) {
    auto rows = programs(2);
    std::string word;
    for (int i = 0; word.size() < 200; ++i) word += "QingkongNotes"[i % 13];
    rows[1].name = word;
    rows[1].publisher = word;
    rows[1].version = "12.4.1-" + std::string(120, '9');
    mw.set_software_rows(rows);
    mw.set_selected_software_row(1);
    mw.set_software_details_open(true);
    for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        const QRectF card = in_window(item("details_card"));
        const QRectF close = in_window(item("details_close"));
        EXPECT_LE(close.right(), card.right() - 20 + 0.01) << "the close button keeps its place";
        for (const char* name : {"details_title", "details_version", "details_publisher"}) {
            QQuickItem* text = item(name);
            ASSERT_NE(text, nullptr);
            const QRectF box = in_window(text);
            // What the text draws: its laid-out lines from its left edge.
            const double drawn = text->property("contentWidth").toReal();
            EXPECT_LE(drawn, box.width() + 0.5) << name << " draws past its column";
            EXPECT_LE(box.left() + drawn, card.right() - 20 + 0.5) << name << " runs out of the card";
            if (std::string(name) != "details_publisher") {
                EXPECT_LE(box.left() + drawn, close.left() - 12 + 0.5) << name << " runs under 关闭";
            }
            EXPECT_TRUE(text->property("truncated").toBool()) << name;
            EXPECT_EQ(
                this->text(QString::fromLatin1(name)),
                QString::fromStdString(std::string(name) == "details_version" ? rows[1].version : word));
        }
        EXPECT_EQ(item("details_title")->property("lineCount").toInt(), 2) << "the title takes its two lines";
        // The pointer on the cut version line asks for the whole text.
        QQuickItem* version = item("details_version");
        QQuickItem* tip = test::find_item(version, QStringLiteral("full_text_tip_host"));
        ASSERT_NE(tip, nullptr);
        QTest::mouseMove(window, version->mapToScene(QPointF(20, 4)).toPoint());
        EXPECT_TRUE(pump_until([&] { return tip->property("shown").toBool(); }));
        QTest::mouseMove(window, QPoint(2, size.height() - 2));
        EXPECT_TRUE(pump_until([&] { return !tip->property("shown").toBool(); }));
    }
}

// A short word and then one word longer than the line ("Ab" and a long
// name, a path whose last folder is long): the long word starts on the short
// word's line and breaks where that line ends, so a text of one and a half
// lines takes two, not three, and one held to a line shows that line filled
// up to its ellipsis, not "Ab…".
TEST_F(SoftwarePage, DetailsCardFillsTheLineBeforeALongWord) {
    auto rows = programs(2);
    mw.set_software_rows(rows);
    mw.set_selected_software_row(1);
    mw.set_software_details_open(true);
    struct Field {
        const char* item;
        const char* head;  // the short first word and what ends it
        std::string rows::SoftwareEntry::*member;
    };
    const Field fields[] = {
        {"details_title", "Ab ", &rows::SoftwareEntry::name},
        {"details_publisher", "Ab ", &rows::SoftwareEntry::publisher},
        {"details_location", "D:/Program Files/", &rows::SoftwareEntry::location},
    };
    for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        settle();
        for (const Field& f : fields) {
            SCOPED_TRACE(f.item);
            // A word one and a half lines wide at the text's width and font.
            QQuickItem* shown = item(QString::fromLatin1(f.item));
            ASSERT_NE(shown, nullptr);
            const QFontMetricsF metrics(shown->property("font").value<QFont>());
            std::string word;
            for (int i = 0; metrics.horizontalAdvance(QString::fromStdString(word)) < 1.5 * shown->width();
                 ++i)
                word += "QingkongNotes"[i % 13];
            rows[1].*f.member = f.head + word;
            mw.set_software_rows(rows);
            settle();
            shown = item(QString::fromLatin1(f.item));
            EXPECT_EQ(shown->property("natural_lines").toInt(), 2)
                << "the first line ends inside the long word";
            EXPECT_EQ(text(QString::fromLatin1(f.item)), QString::fromStdString(rows[1].*f.member));
            if (shown->property("cut").toBool()) {
                EXPECT_GT(shown->property("ellipsis_x").toReal(), shown->width() * 0.75)
                    << "a cut text's line is filled up to its ellipsis";
            }
        }
        EXPECT_FALSE(item("details_title")->property("truncated").toBool()) << "the name fits its two lines";
        // A last folder that fits a line of its own but not the rest of the
        // first one, in a location the card holds to one line: the line
        // shows as much of the path as it can, not "D:/Program Files/…".
        QQuickItem* location = item("details_location");
        const QFontMetricsF metrics(location->property("font").value<QFont>());
        std::string folder;
        for (int i = 0; metrics.horizontalAdvance(QString::fromStdString(folder)) < 0.9 * location->width();
             ++i)
            folder += "QingkongNotes"[i % 13];
        rows[1].publisher = "Ab " + std::string(300, 'P');
        rows[1].location = "D:/Program Files/" + folder;
        mw.set_software_rows(rows);
        settle();
        location = item("details_location");
        ASSERT_EQ(location->property("line_limit").toInt(), 1);
        EXPECT_TRUE(location->property("cut").toBool());
        EXPECT_GT(location->property("ellipsis_x").toReal(), location->width() * 0.75);
        EXPECT_EQ(text("details_location"), QString::fromStdString(rows[1].location));
    }
}

// Size and place by the window, the texts, the two buttons, and a click on
// the body or the scrim keeping the residue.
TEST_F(SoftwarePage, ResidueDialog) {
    mw.set_residue_program_name("");
    mw.set_residue_summary("2 个文件/目录残留 · 1 个卸载注册表项 · 5 个文件 · 可释放 3.0 MB");
    mw.set_residue_count_text("3 项");
    mw.set_residue_size("3.0 MB");
    mw.set_residue_dialog_open(true);
    struct Size {
        int w, h;
        QRectF box;
    };
    for (const Size& s : {Size{1000, 700, {220, 200, 560, 300}}, Size{500, 320, {24, 46, 452, 264}},
                          Size{300, 100, {24, 46, 252, 44}}}) {
        SCOPED_TRACE(s.w);
        window->resize(s.w, s.h);
        settle();
        EXPECT_EQ(in_window(item("residue_panel")), s.box);
    }
    EXPECT_FALSE(item("residue_note")->isVisible()) << "a dialog of 306 px or less has no room for the note";
    window->resize(1000, 700);
    settle();
    EXPECT_TRUE(item("residue_note")->isVisible());
    EXPECT_EQ(text("residue_subtitle"), QStringLiteral(" 已卸载完成"));
    EXPECT_EQ(test::find_item(item("residue_count_chip"), "chip_text")->property("text").toString(),
              QStringLiteral("3 项"));
    EXPECT_EQ(test::find_item(item("residue_size_chip"), "chip_text")->property("text").toString(),
              QStringLiteral("占用 3.0 MB"));
    EXPECT_EQ(text("residue_summary"), QString::fromStdString(mw.get_residue_summary()));
    EXPECT_FALSE(item("residue_summary")->property("truncated").toBool());
    mw.set_residue_summary(std::string(40, 'x') + std::string(60, ' ') + std::string(80, 'y'));
    settle();
    EXPECT_TRUE(item("residue_summary")->property("truncated").toBool()) << "cut, never wrapped";
    EXPECT_EQ(item("residue_summary")->property("lineCount").toInt(), 1);
    QQuickItem* box = item("residue_panel");
    EXPECT_EQ(test::rect_in(item("residue_keep"), box), QRectF(560 - 266 + 1, 300 - 66 + 11.5, 108, 42));
    EXPECT_EQ(test::rect_in(item("residue_clean"), box), QRectF(560 - 148 + 1, 300 - 66 + 11.5, 128, 42));
    EXPECT_EQ(test::color_of(item("residue_scrim")), QColor("#46142033"));

    struct Click {
        const char* what;
        std::function<void()> act;
        const char* fired;
    };
    const Click clicks[] = {
        {"一键清理", [&] { click(item("residue_clean")); }, "clean_uninstall_residue"},
        {"暂不清理", [&] { click(item("residue_keep")); }, "keep_uninstall_residue"},
        {"the body",
         [&] {
             press(item("residue_info_box"), {300, 100}, Qt::LeftButton);
         },
         "keep_uninstall_residue"},
        {"the scrim",
         [&] {
             press(item("residue_scrim"), {20, 20}, Qt::LeftButton);
         },
         "keep_uninstall_residue"},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.what);
        calls.clear();
        c.act();
        EXPECT_EQ(calls, (std::vector<std::string>{c.fired}));
    }
    // What a clean would move, listed below the box: the dialog grows by
    // up to four rows of 20 px, and more paths scroll.
    mw.set_residue_paths_text("C:\\ProgramData\\App\nC:\\Users\\u\\AppData\\Roaming\\App");
    settle();
    EXPECT_EQ(in_window(item("residue_panel")), QRectF(220, 168, 560, 364));
    EXPECT_EQ(test::rect_in(item("residue_path_box"), box), QRectF(22, 212, 516, 52));
    EXPECT_TRUE(item("residue_path_box")->isVisible());
    EXPECT_EQ(item("residue_path_list")->property("count").toInt(), 2);
    EXPECT_EQ(test::rect_in(item("residue_clean"), box), QRectF(560 - 148 + 1, 364 - 66 + 11.5, 128, 42));
    EXPECT_FALSE(test::scroll_bar_drawn(item("residue_path_scroll_bar"))) << "two paths fit";
    // Past four paths the list scrolls, and its bar says so with the wheel at
    // rest; a path cut in its middle shows whole under the pointer.
    const std::string deep = "C:\\Users\\user\\AppData\\Roaming\\" + std::string(30, 'n') +
                             "\\Plugins\\Sync\\" + std::string(60, 'm') + "\\cache.db";
    for (int count : {5, 6}) {
        SCOPED_TRACE(count);
        std::string paths = deep;
        for (int i = 1; i < count; ++i) paths += "\nC:\\p" + std::to_string(i);
        mw.set_residue_paths_text(paths);
        settle();
        EXPECT_EQ(in_window(item("residue_panel")), QRectF(220, 148, 560, 404));
        EXPECT_EQ(item("residue_path_list")->property("count").toInt(), count);
        EXPECT_GT(item("residue_path_list")->property("contentHeight").toReal(),
                  item("residue_path_list")->height());
        EXPECT_TRUE(test::scroll_bar_drawn(item("residue_path_scroll_bar")));
        const QRectF bar = in_window(item("residue_path_scroll_bar"));
        const QRectF list = in_window(item("residue_path_list"));
        const QRectF frame = in_window(item("residue_path_box"));
        EXPECT_GE(bar.left(), list.right()) << "the bar covers no path";
        EXPECT_LE(bar.right(), frame.right());
    }
    QQuickItem* cut = item("residue_path_row");
    ASSERT_NE(cut, nullptr);
    EXPECT_TRUE(cut->property("truncated").toBool());
    QQuickItem* tip = test::find_item(cut, QStringLiteral("full_text_tip_host"));
    ASSERT_NE(tip, nullptr);
    QTest::mouseMove(window, cut->mapToScene(QPointF(40, 10)).toPoint());
    EXPECT_TRUE(pump_until([&] { return tip->property("shown").toBool(); }));
    EXPECT_EQ(tip->property("full_text").toString(), QString::fromStdString(deep));
    QTest::mouseMove(window, QPoint(2, 2));
    EXPECT_TRUE(pump_until([&] { return !tip->property("shown").toBool(); }));
    mw.set_residue_paths_text("");
    settle();
    EXPECT_FALSE(item("residue_path_box")->isVisible());
    EXPECT_EQ(in_window(item("residue_panel")), QRectF(220, 200, 560, 300));

    test::set_dark_theme(true);
    settle();
    EXPECT_EQ(test::color_of(item("residue_scrim")), QColor("#72000000"));
    EXPECT_EQ(test::border_color(item("residue_info_box")), QColor("#294d7a"));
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
