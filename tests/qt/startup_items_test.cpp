// The startup-items tool in the whole window, offscreen: the toolbar and the
// table header, the empty state by the busy flag, the rows' texts, colours
// and two buttons with the callbacks they fire, and a switched entry updated
// in place with the list's scroll position kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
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

rows::StartupEntry startup(int i, bool enabled = true) {
    rows::StartupEntry e;
    e.icon = enabled ? "startup" : "power";
    e.name = "启动项 " + std::to_string(i);
    e.source = "当前用户注册表 · Run";
    e.path = "C:\\Tools\\tool" + std::to_string(i) + ".exe --tray";
    e.state_text = enabled ? "已启用" : "已禁用";
    e.tone = enabled ? i % 3 : 4;
    e.enabled = enabled;
    e.can_toggle = true;
    return e;
}

std::vector<rows::StartupEntry> startups(int n) {
    std::vector<rows::StartupEntry> out;
    for (int i = 0; i < n; ++i) out.push_back(startup(i));
    return out;
}

class StartupItems : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test::pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"));
        MainWindowAdapter::set_instance(&adapter);
        mw.set_nav_items({{"clean", "清理加速", "清理", 0, true}});
        mw.set_current_page(2);
        mw.set_cleanup_tool_index(6);
        mw.on_load_startup_items([this] { calls.push_back("load_startup_items"); });
        mw.on_open_startup_location(
            [this](int row) { calls.push_back("open_startup_location:" + std::to_string(row)); });
        mw.on_set_startup_item_enabled([this](int row, bool on) {
            calls.push_back("set_startup_item_enabled:" + std::to_string(row) + (on ? ",true" : ",false"));
        });
        engine = std::make_unique<QQmlApplicationEngine>();
        window = test::load_main_window(*engine);
        ASSERT_NE(window, nullptr);
        window->resize(1000, 700);
        settle();
    }
    void TearDown() override {
        engine.reset();
        MainWindowAdapter::set_instance(nullptr);
        const QStringList seen = warnings.warnings();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }
    void settle() {
        pump_until([] { return false; }, 20);
        window->contentItem()->polish();
        QCoreApplication::processEvents();
        window->grabWindow();
    }
    QQuickItem* find(const QString& name) const { return test::find_item(window->contentItem(), name); }
    QQuickItem* item(const QString& name) const {
        QQuickItem* it = find(name);
        EXPECT_NE(it, nullptr) << name.toStdString();
        return it;
    }
    QQuickItem* in_row(int row, const char* part) const {
        QQuickItem* r = item(QStringLiteral("startup_row_%1").arg(row));
        return r ? test::find_item(r, QString::fromLatin1(part)) : nullptr;
    }
    QString text(QQuickItem* it) const {
        return it ? it->property("text").toString() : QStringLiteral("(absent)");
    }
    void click(QQuickItem* it) {
        ASSERT_NE(it, nullptr);
        test::click_centre(window, it);
        settle();
    }

    WarningCollector warnings;
    MainWindow mw;
    MainWindowAdapter adapter{mw};
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
    std::vector<std::string> calls;
};

TEST_F(StartupItems, EmptyListSaysLoadingOrNoneFound) {
    QQuickItem* page = item("startup_items_page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(item("startup_count")), QStringLiteral("未加载"));
    EXPECT_EQ(find("startup_item_list"), nullptr);
    struct Case {
        bool busy;
        const char* title;
        const char* hint;
    };
    for (const Case& c : {Case{false, "未发现启动项", "可以点击重新加载再次读取"},
                          Case{true, "正在加载启动项...", "稍后会显示注册表与启动文件夹中的自启动项目"}}) {
        mw.set_busy(c.busy);
        settle();
        EXPECT_EQ(text(item("startup_empty_title")), QString::fromUtf8(c.title));
        EXPECT_EQ(text(item("startup_empty_hint")), QString::fromUtf8(c.hint));
    }
    const QRectF body = test::rect_in(item("startup_empty_state"), page);
    EXPECT_EQ(body, QRectF(1, 97, page->width() - 2, page->height() - 98));

    click(item("startup_reload"));
    EXPECT_EQ(calls, (std::vector<std::string>{"load_startup_items"}));

    // 0 -> N -> 0 swaps the empty state and the list.
    mw.set_startup_rows(startups(1));
    mw.set_startup_total("1 项");
    settle();
    EXPECT_EQ(find("startup_empty_state"), nullptr);
    ASSERT_NE(find("startup_item_list"), nullptr);
    EXPECT_EQ(text(item("startup_count")), QStringLiteral("1 项"));
    mw.set_startup_rows({});
    settle();
    EXPECT_NE(find("startup_empty_state"), nullptr);
    EXPECT_EQ(find("startup_item_list"), nullptr);
}

// The table's columns line up with the rows' 42 and 198 px columns; a row is
// 104 high and 32 px narrower than the list.
TEST_F(StartupItems, HeaderAndRowGeometry) {
    mw.set_startup_rows(startups(3));
    settle();
    QQuickItem* page = item("startup_items_page");
    QQuickItem* list = item("startup_item_list");
    ASSERT_TRUE(page && list);
    const double w = page->width();
    EXPECT_EQ(test::rect_in(list, page), QRectF(1, 97, w - 2, page->height() - 98));
    QQuickItem* row1 = item("startup_row_1");
    ASSERT_NE(row1, nullptr);
    EXPECT_DOUBLE_EQ(row1->width(), w - 2 - 32);
    EXPECT_DOUBLE_EQ(row1->height(), 104);
    EXPECT_DOUBLE_EQ(test::rect_in(row1, list).y(), 104);
    const double rw = row1->width();
    // Vertical places within the 103 px band that starts half a pixel down.
    QQuickItem* band = in_row(1, "startup_row_content");
    EXPECT_DOUBLE_EQ(test::rect_in(band, row1).y(), 0.5);
    EXPECT_EQ(test::rect_in(in_row(1, "startup_tile"), band), QRectF(12, 30.5, 42, 42));
    const QRectF text_col = test::rect_in(in_row(1, "startup_text_column"), row1);
    EXPECT_DOUBLE_EQ(text_col.x(), 66);
    EXPECT_DOUBLE_EQ(text_col.width(), rw - 288);
    // The layout puts the 72 px pair on whole pixels: 15.5 lands on 16.
    EXPECT_NEAR(test::rect_in(in_row(1, "startup_open_location"), band).y(), 15.5, 0.5);
    EXPECT_EQ(test::rect_in(in_row(1, "startup_open_location"), band).x(), rw - 210);
    EXPECT_NEAR(test::rect_in(in_row(1, "startup_toggle"), band).y(), 55.5, 0.5);
    EXPECT_EQ(test::rect_in(in_row(1, "startup_toggle"), band).size(), QSizeF(198, 32));
    EXPECT_DOUBLE_EQ(test::rect_in(in_row(1, "startup_state_tag"), row1).right(), text_col.right());

    QQuickItem* header = item("startup_header");
    EXPECT_EQ(test::rect_in(header, page), QRectF(1, 58, w - 2, 38));
    EXPECT_EQ(test::color_of(header), QColor(colour::surface_alt.light));
    QStringList titles;
    for (QQuickItem* cell : header->childItems().first()->childItems()) titles << text(cell);
    EXPECT_EQ(titles, (QStringList{"类型", "启动项与命令", "操作"}));
    QQuickItem* action = header->childItems().first()->childItems().last();
    EXPECT_EQ(test::rect_in(action, header), QRectF(w - 2 - 32 - 12 - 198, 0, 198, 38))
        << "over the rows' buttons";
    EXPECT_EQ(action->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
}

// Enabled and disabled rows, a row that cannot be switched, and the indexes
// the two buttons report.
TEST_F(StartupItems, RowsShowTheirStateAndReportTheirIndex) {
    auto rows = startups(6);
    rows[1] = startup(1, false);
    rows[2].can_toggle = false;
    rows[3].name = std::string(400, 'N');
    mw.set_startup_rows(rows);
    settle();
    struct Look {
        int row;
        const char* tag;
        int tag_tone;
        const char* button;
        const char* glyph;
        bool danger;
        int tile_tone;
    };
    for (const Look& l :
         {Look{0, "已启用", 1, "禁用", "power", true, 0}, Look{1, "已禁用", 4, "启用", "startup", false, 4},
          Look{5, "已启用", 1, "禁用", "power", true, 2}}) {
        SCOPED_TRACE(l.row);
        EXPECT_EQ(text(in_row(l.row, "startup_state_tag")), QString::fromUtf8(l.tag));
        EXPECT_EQ(in_row(l.row, "startup_state_tag")->property("tone").toInt(), l.tag_tone);
        QQuickItem* toggle = in_row(l.row, "startup_toggle");
        EXPECT_EQ(text(toggle), QString::fromUtf8(l.button));
        EXPECT_EQ(toggle->property("icon").toString(), QString::fromLatin1(l.glyph));
        EXPECT_EQ(toggle->property("danger").toBool(), l.danger);
        EXPECT_EQ(in_row(l.row, "startup_tile")->property("tone").toInt(), l.tile_tone);
    }
    EXPECT_EQ(text(in_row(0, "startup_command")), QStringLiteral("C:\\Tools\\tool0.exe --tray"));
    EXPECT_EQ(text(in_row(0, "startup_source")), QStringLiteral("当前用户注册表 · Run"));
    EXPECT_EQ(test::color_of(in_row(0, "startup_command")), QColor(colour::text_faint.light));
    EXPECT_EQ(test::color_of(in_row(0, "startup_source")), QColor(colour::text_secondary.light));
    EXPECT_TRUE(in_row(3, "startup_name")->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(test::rect_in(in_row(3, "startup_state_tag"), item("startup_row_3")).right(),
                     test::rect_in(in_row(3, "startup_text_column"), item("startup_row_3")).right())
        << "a long name never pushes the tag out";

    click(in_row(0, "startup_toggle"));
    click(in_row(1, "startup_toggle"));
    click(in_row(2, "startup_toggle"));
    EXPECT_FALSE(in_row(2, "startup_toggle")->isEnabled());
    click(in_row(0, "startup_toggle"));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"set_startup_item_enabled:0,false", "set_startup_item_enabled:1,true",
                                        "set_startup_item_enabled:0,false"}))
        << "a row that cannot be switched fires nothing; a second click fires again";

    calls.clear();
    QQuickItem* list = item("startup_item_list");
    QObject* flick = list->property("contentItem").value<QObject*>();
    flick->setProperty("contentY", 104 * 6 - list->height());
    settle();
    click(in_row(5, "startup_open_location"));
    EXPECT_EQ(calls, (std::vector<std::string>{"open_startup_location:5"}));
}

// A switched entry arrives as a new list: the row updates where it is, the
// list keeps its scroll position.
TEST_F(StartupItems, SwitchedEntryUpdatesInPlace) {
    auto rows = startups(14);
    mw.set_startup_rows(rows);
    settle();
    QQuickItem* list = item("startup_item_list");
    QObject* flick = list->property("contentItem").value<QObject*>();
    ASSERT_NE(flick, nullptr);
    flick->setProperty("contentY", 104 * 7);
    settle();
    const QPointer<QQuickItem> row9 = item("startup_row_9");
    ASSERT_TRUE(row9);
    rows[9] = startup(9, false);
    mw.set_startup_rows(rows);
    settle();
    EXPECT_EQ(item("startup_row_9"), row9.data()) << "the same delegate";
    EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 104 * 7);
    EXPECT_EQ(text(in_row(9, "startup_toggle")), QStringLiteral("启用"));
    EXPECT_EQ(text(in_row(9, "startup_state_tag")), QStringLiteral("已禁用"));
    EXPECT_EQ(in_row(9, "startup_tile")->property("icon").toString(), QStringLiteral("power"));
}

// A machine with a few hundred startup entries: the list makes only the
// rows around the part in view (making all of them held the window when the
// list came in), and scrolled to its end shows the last entry at its place,
// flush with the view's bottom, its buttons reporting its own index.
TEST_F(StartupItems, LongListMakesOnlyTheRowsNearTheView) {
    constexpr int kRows = 200;
    mw.set_startup_rows(startups(kRows));
    settle();
    QQuickItem* list = item("startup_item_list");
    ASSERT_NE(list, nullptr);
    QQuickItem* flick = list->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    // Rows made, wherever the list keeps them.
    auto made = [&] {
        int n = 0;
        std::vector<QQuickItem*> open{content};
        while (!open.empty()) {
            QQuickItem* at = open.back();
            open.pop_back();
            bool numbered = false;
            if (at->objectName().startsWith(QStringLiteral("startup_row_")))
                at->objectName().mid(12).toInt(&numbered);
            if (numbered) ++n;
            for (QQuickItem* child : at->childItems()) open.push_back(child);
        }
        return n;
    };
    EXPECT_GT(made(), 0);
    EXPECT_LT(made(), 20);
    EXPECT_DOUBLE_EQ(flick->property("contentHeight").toDouble(), 104.0 * kRows);

    flick->setProperty("contentY", 104.0 * kRows - list->height());
    settle();
    EXPECT_LT(made(), 20);
    QQuickItem* last = item(QStringLiteral("startup_row_%1").arg(kRows - 1));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(test::rect_in(last, list), QRectF(0, list->height() - 104, list->width() - 32, 104));
    click(in_row(kRows - 1, "startup_open_location"));
    EXPECT_EQ(calls, (std::vector<std::string>{"open_startup_location:199"}));
}

// The page with rows and, emptied, its empty state, light and dark, for
// people to look at ($BRENVO_SHOTS_DIR, else a temporary folder).
TEST_F(StartupItems, DrawnLightAndDark) {
    QTemporaryDir scratch;
    const QByteArray wanted = qgetenv("BRENVO_SHOTS_DIR");
    const QString out_dir = wanted.isEmpty() ? scratch.path() : QString::fromLocal8Bit(wanted);
    ASSERT_TRUE(QDir().mkpath(out_dir));
    window->resize(1100, 760);
    auto rows = startups(5);
    rows[1] = startup(1, false);
    rows[3].name = "Browser Updater Service";
    rows[3].icon = "services";
    mw.set_startup_total("5 项");
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (bool empty : {false, true}) {
            mw.set_startup_rows(empty ? std::vector<rows::StartupEntry>{} : rows);
            settle();
            QQuickItem* page = item("startup_items_page");
            ASSERT_NE(page, nullptr);
            const QImage image = window->grabWindow();
            const QPoint inside = page->mapToScene({page->width() / 2, page->height() - 10}).toPoint();
            const QColor want(dark ? colour::surface.dark : colour::surface.light);
            EXPECT_EQ(image.pixelColor(inside).name(), want.name());
            ASSERT_TRUE(image.save(out_dir + QStringLiteral("/startup-%1-%2.png")
                                                 .arg(empty ? "empty" : "items", dark ? "dark" : "light")));
        }
    }
    test::set_dark_theme(false);
}

}  // namespace
}  // namespace brenvo::ui
