// The duplicate finder's pages offscreen, inside the cleanup tools host as
// tool 5: the scope view and the results view exclude each other; the scope
// view follows the folder list and the picker flag, and in the program's
// window keeps its footer inside its card.
#include "duplicate_pages.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <string>
#include <vector>

#include "page_window.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

namespace colour = test::colour;
using test::DuplicatePages;
using test::folders;
using test::gone;
using test::rect_in;
using test::shown;
using test::text_of;

TEST_F(DuplicatePages, ExactlyOneViewExistsAndAViewShownAgainStartsAfresh) {
    mw().set_duplicate_scan_folders(folders(20));
    show();
    QQuickItem* page = in("tools", "duplicate_scope_slot");
    ASSERT_NE(page, nullptr) << "the duplicate page is tool 5";
    EXPECT_EQ(rect_in(page, item("tools")), QRectF(0, 0, 900, 700));

    QPointer<QQuickItem> scope = item("duplicate_scope_view");
    ASSERT_TRUE(scope);
    EXPECT_EQ(item("duplicate_results_view"), nullptr);
    EXPECT_EQ(rect_in(scope, item("tools")), QRectF(0, 0, 900, 700));
    QObject* list = item("location_list");
    ASSERT_NE(list, nullptr);
    list->setProperty("contentY", 300);

    mw().set_duplicate_scope_shown(false);
    settle();
    QPointer<QQuickItem> results = item("duplicate_results_view");
    ASSERT_TRUE(results);
    EXPECT_EQ(item("duplicate_scope_view"), nullptr);
    EXPECT_TRUE(gone(scope)) << "the scope view is dropped";
    EXPECT_EQ(rect_in(results, item("tools")), QRectF(0, 0, 900, 700)) << "in the same place";

    mw().set_duplicate_scope_shown(true);
    settle();
    EXPECT_NE(item("duplicate_scope_view"), nullptr);
    EXPECT_EQ(item("duplicate_results_view"), nullptr);
    EXPECT_TRUE(gone(results));
    ASSERT_NE(item("location_list"), nullptr);
    EXPECT_EQ(item("location_list")->property("contentY").toReal(), 0) << "a fresh list starts at the top";

    mw().set_cleanup_tool_index(4);
    settle();
    EXPECT_EQ(item("duplicate_scope_view"), nullptr) << "another tool drops the page";
}

TEST_F(DuplicatePages, ScopeViewFollowsTheFolderCountAndThePicker) {
    struct Case {
        int folders;
        bool picking;
        const char* tag;
        int tag_tone;
        const char* hint;
        bool hint_warns;
        const char* add_label;
        bool buttons_enabled;
        bool start_enabled;
    };
    const Case cases[] = {
        {0, false, "0 个位置", 2, "至少添加一个有效文件夹", true, "添加文件夹", true, false},
        {0, true, "0 个位置", 2, "至少添加一个有效文件夹", true, "正在选择...", false, false},
        {1, false, "1 个位置", 0, "扫描耗时取决于文件数量和磁盘速度", false, "添加文件夹", true, true},
        {3, false, "3 个位置", 0, "扫描耗时取决于文件数量和磁盘速度", false, "添加文件夹", true, true},
        {3, true, "3 个位置", 0, "扫描耗时取决于文件数量和磁盘速度", false, "正在选择...", false, false},
    };
    show();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.folders) + " folders" + (c.picking ? ", picking" : "");
        mw().set_duplicate_scan_folders(folders(c.folders));
        mw().set_folder_picker_busy(c.picking);
        settle();
        EXPECT_EQ(text_of(item("location_count_tag")), QString::fromUtf8(c.tag)) << what;
        EXPECT_EQ(item("location_count_tag")->property("tone").toInt(), c.tag_tone) << what;
        EXPECT_EQ(text_of(item("scope_hint")), QString::fromUtf8(c.hint)) << what;
        EXPECT_EQ(test::color_of(item("scope_hint")),
                  (c.hint_warns ? colour::warning : colour::text_faint).in(false))
            << what;
        EXPECT_EQ(text_of(item("add_folder_button")), QString::fromUtf8(c.add_label)) << what;
        EXPECT_EQ(item("add_folder_button")->isEnabled(), c.buttons_enabled) << what;
        EXPECT_EQ(item("restore_button")->isEnabled(), c.buttons_enabled) << what;
        EXPECT_EQ(item("start_button")->isEnabled(), c.start_enabled) << what;
        EXPECT_EQ(item("scope_empty_state") != nullptr, c.folders == 0) << what;
        EXPECT_EQ(item("location_list") != nullptr, c.folders > 0) << what;
        for (int i = 0; i < c.folders; ++i) {
            QQuickItem* row = item(("scope_folder_row_" + std::to_string(i)).c_str());
            ASSERT_NE(row, nullptr) << what << " row " << i;
            EXPECT_EQ(test::find_item(row, "remove_button")->isEnabled(), c.buttons_enabled) << what;
        }

        // A click acts exactly when its button is enabled.
        take_calls();
        for (const char* button : {"start_button", "add_folder_button", "restore_button"})
            win->click(item(button));
        std::vector<std::string> expected;
        if (c.start_enabled) expected.push_back("scan_duplicates()");
        if (c.buttons_enabled) {
            expected.push_back("pick_duplicate_folder()");
            expected.push_back("restore_default_folders()");
        }
        EXPECT_EQ(take_calls(), expected) << what;
    }
}

// A refusal stands on the view itself, in the hint's place, in the warning
// colour; without one the standing hint is back.
TEST_F(DuplicatePages, ScopeViewShowsWhyItDidNothing) {
    show();
    struct Case {
        int folders;
        const char* notice;
        const char* hint;
        bool warns;
    };
    const Case cases[] = {
        {2, "请至少选择一个有效的扫描位置", "请至少选择一个有效的扫描位置", true},
        {2, "", "扫描耗时取决于文件数量和磁盘速度", false},
        {0, "所选扫描位置已不存在", "所选扫描位置已不存在", true},
        {0, "", "至少添加一个有效文件夹", true},
    };
    for (const Case& c : cases) {
        mw().set_duplicate_scan_folders(folders(c.folders));
        mw().set_duplicate_scope_notice(c.notice);
        settle();
        const std::string what = std::to_string(c.folders) + " folders, notice '" + c.notice + "'";
        EXPECT_EQ(text_of(item("scope_hint")), QString::fromUtf8(c.hint)) << what;
        EXPECT_TRUE(shown(item("scope_hint"))) << what;
        EXPECT_EQ(test::color_of(item("scope_hint")),
                  (c.warns ? colour::warning : colour::text_faint).in(false))
            << what;
    }
}

TEST_F(DuplicatePages, FolderRowsRemoveByIndexAndAllButTheLastHaveADivider) {
    mw().set_duplicate_scan_folders(folders(3));
    show();
    // R: the list less its 32 px scroll strip.
    const double row_width = 900 - 36 - 2 - 32;
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = item(("scope_folder_row_" + std::to_string(i)).c_str());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->width(), row_width);
        EXPECT_EQ(row->height(), 64);
        EXPECT_EQ(rect_in(row, item("location_list")).y(), 64 * i);
        EXPECT_EQ(text_of(test::find_item(row, "folder_label")),
                  QString::fromUtf8("文件夹 ") + QString::number(i));
        EXPECT_EQ(text_of(test::find_item(row, "folder_path")), "/home/user/folder_" + QString::number(i));
        EXPECT_EQ(shown(test::find_item(row, "row_divider")), i < 2) << "row " << i;
    }
    QQuickItem* first = item("scope_folder_row_0");
    EXPECT_EQ(rect_in(test::find_item(first, "row_divider"), first), QRectF(64, 63, row_width - 76, 1));
    EXPECT_EQ(rect_in(test::find_item(first, "remove_button"), first), QRectF(row_width - 84, 17, 72, 30));
    EXPECT_EQ(rect_in(test::find_item(first, "folder_label"), first), QRectF(64, 8, row_width - 164, 20));
    EXPECT_EQ(rect_in(test::find_item(first, "folder_path"), first), QRectF(64, 31, row_width - 164, 18));

    win->click(test::find_item(item("scope_folder_row_2"), "remove_button"));
    EXPECT_EQ(take_calls(), std::vector<std::string>{"remove_duplicate_folder(2)"});

    // The backend removes it: the new last row loses its divider.
    mw().set_duplicate_scan_folders(folders(2));
    settle();
    EXPECT_TRUE(shown(test::find_item(item("scope_folder_row_0"), "row_divider")));
    EXPECT_FALSE(shown(test::find_item(item("scope_folder_row_1"), "row_divider")));
    mw().set_duplicate_scan_folders(folders(1));
    settle();
    EXPECT_FALSE(shown(test::find_item(item("scope_folder_row_0"), "row_divider")));
    mw().set_duplicate_scan_folders({});
    settle();
    EXPECT_EQ(item("location_list"), nullptr);
    ASSERT_NE(item("scope_empty_state"), nullptr);
    EXPECT_EQ(text_of(item("empty_title")), QString::fromUtf8("尚未选择扫描位置"));
}

// The folder box takes what the fixed rows leave; in a view lower than the
// smallest window's 520 px it keeps two folder rows (128 px), and only below
// 408 px does the footer run off the card.
TEST_F(DuplicatePages, ScopeRowsStackByHeightAndTheFolderBoxTakesTheRest) {
    struct Case {
        int height;
        double frame_height;
    };
    for (const Case& c : {Case{700, 420}, Case{536, 256}, Case{520, 240}, Case{408, 128}, Case{380, 128}}) {
        show(900, c.height);
        QQuickItem* view = item("duplicate_scope_view");
        ASSERT_NE(view, nullptr);
        const std::string what = "height " + std::to_string(c.height);
        const double f = c.frame_height;
        EXPECT_EQ(rect_in(item("scope_header"), view), QRectF(18, 18, 864, 54)) << what;
        EXPECT_EQ(rect_in(item("safety_badge"), view), QRectF(18, 84, 864, 62)) << what;
        EXPECT_EQ(rect_in(item("locations_header"), view), QRectF(18, 158, 864, 40)) << what;
        EXPECT_EQ(rect_in(item("locations_frame"), view), QRectF(18, 210, 864, f)) << what;
        EXPECT_EQ(rect_in(item("scope_footer"), view), QRectF(18, 210 + f + 12, 864, 40)) << what;
        EXPECT_TRUE(item("scope_clip")->clip()) << what << ": a lower view cuts the footer off";
    }
    // At 700: the right-hand controls keep their offsets from the right edge.
    show(900, 700);
    QQuickItem* view = item("duplicate_scope_view");
    EXPECT_EQ(rect_in(item("location_count_tag"), view), QRectF(18 + 864 - 78, 18 + 11, 78, 32));
    // The buttons at their own widths, 96, 108 and 96, lined up from the right edge.
    EXPECT_EQ(rect_in(item("restore_button"), view), QRectF(18 + 864 - 96, 158, 96, 40));
    EXPECT_EQ(rect_in(item("add_folder_button"), view), QRectF(18 + 864 - 214, 158, 108, 40));
    EXPECT_EQ(rect_in(item("start_button"), view), QRectF(18 + 864 - 96, 642, 96, 40));
    EXPECT_EQ(rect_in(item("scope_title"), view), QRectF(18 + 58, 18 + 3, 864 - 148, 24));
    EXPECT_EQ(rect_in(item("scope_hint"), view), QRectF(18, 642, 864 - 110, 40));
    // The empty state: the block centred in the frame, flush left.
    QQuickItem* icon = item("empty_icon");
    QQuickItem* hint = item("empty_hint");
    ASSERT_NE(icon, nullptr);
    const QRectF block(rect_in(icon, item("locations_frame")).topLeft(),
                       rect_in(hint, item("locations_frame")).bottomRight());
    EXPECT_EQ(block.x(), 0);
    EXPECT_NEAR(block.y() + block.height() / 2, 420 / 2.0, 0.5);
    EXPECT_EQ(icon->width(), 44);
}

// The scope view in the program's window: at 900 x 660 it is 520 px high,
// lower than its rows with a 256 px folder box; the box gives way, so the
// footer keeps the card's 18 px padding and "开始扫描" its border inside the
// card. The buttons are 96, 108 and 96 wide, "恢复默认" and "开始扫描" at the
// right edge and "添加文件夹" 10 px left of "恢复默认", whatever the add
// button reads: each label, the picker's "正在选择..." included, is drawn
// whole inside its button after its glyph.
class ScopeViewInWindow : public test::PageWindowTest {};

TEST_F(ScopeViewInWindow, FooterStaysInsideTheCardAndButtonsKeepTheirWidths) {
    mw.set_duplicate_scan_folders(folders(3));
    mw.set_cleanup_tool_index(5);
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
            for (bool picking : {false, true}) {
                SCOPED_TRACE(std::to_string(size.width()) + (dark ? " dark" : " light") +
                             (picking ? ", picking" : ""));
                mw.set_folder_picker_busy(picking);
                show_page(2, size.width(), size.height());
                QQuickItem* view = item("duplicate_scope_view");
                ASSERT_NE(view, nullptr);
                if (size.width() == 900) {
                    EXPECT_EQ(view->height(), 520);
                }
                const double inner = view->width() - 36;
                const QRectF footer = rect_in(item("scope_footer", view), view);
                EXPECT_EQ(view->height() - footer.bottom(), 18) << "the footer keeps the bottom padding";
                const QRectF start = rect_in(item("start_button", view), view);
                EXPECT_EQ(start.right(), 18 + inner);
                EXPECT_LE(start.bottom(), view->height() - 18);
                const QRectF restore = rect_in(item("restore_button", view), view);
                const QRectF add = rect_in(item("add_folder_button", view), view);
                EXPECT_EQ(restore, QRectF(18 + inner - 96, restore.y(), 96, 40));
                EXPECT_EQ(add, QRectF(18 + inner - 214, restore.y(), 108, 40));
                EXPECT_EQ(start, QRectF(18 + inner - 96, start.y(), 96, 40));
                EXPECT_EQ(start.left() - rect_in(item("scope_hint", view), view).right(), 14);
                EXPECT_EQ(text_of(item("add_folder_button", view)),
                          QString::fromUtf8(picking ? "正在选择..." : "添加文件夹"));
                for (const char* name : {"start_button", "restore_button", "add_folder_button"}) {
                    QQuickItem* button = item(name, view);
                    const QRectF glyph = rect_in(item("glyph", button), button);
                    QQuickItem* label = item("label", button);
                    const QRectF text = rect_in(label, button);
                    EXPECT_EQ(glyph.left(), 10) << name;
                    EXPECT_GE(text.left(), glyph.right()) << name;
                    EXPECT_LE(text.left() + label->property("contentWidth").toReal(), button->width() - 4)
                        << name << ": the label fits";
                }
                // Drawn: the scan button's lower border and, under it, the
                // card's own border with the card between them.
                const QImage shot = window->grabWindow();
                const QPointF button_foot =
                    view->mapToScene(QPointF(start.center().x(), start.bottom() - 0.5));
                const QPointF card_foot = view->mapToScene(QPointF(start.center().x(), view->height() - 0.5));
                const QPointF between = view->mapToScene(QPointF(start.center().x(), start.bottom() + 9));
                const QColor button_border = picking ? colour::border.in(dark) : colour::accent.in(dark);
                EXPECT_EQ(shot.pixelColor(qFloor(button_foot.x()), qFloor(button_foot.y())), button_border);
                EXPECT_EQ(shot.pixelColor(qFloor(card_foot.x()), qFloor(card_foot.y())),
                          colour::border.in(dark));
                EXPECT_EQ(shot.pixelColor(qFloor(between.x()), qFloor(between.y())),
                          colour::surface.in(dark));
            }
        }
    }
}

}  // namespace
}  // namespace brenvo::ui
