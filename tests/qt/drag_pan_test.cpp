// Dragging the page area with the mouse pans it, in the whole window
// offscreen, with real presses, moves and releases at the items' places, on
// the system-repair page: the page follows the pointer and stops at either
// end; a click on a card still clicks it, a drag that starts on one pans and
// does not click; a drag on the scroll bar is the bar's. A cleanup tool's
// result list keeps the stock view's drag.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <string>
#include <vector>

#include "page_window.h"
#include "qml_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {
// The other test files of the program share these files' unnamed namespace
// when they are compiled together.
namespace drag_pan {

std::vector<rows::ToolTile> repair_tiles(int n) {
    std::vector<rows::ToolTile> out;
    for (int i = 0; i < n; ++i) out.push_back({"wrench", "修复项目 " + std::to_string(i), "修复说明", i % 3});
    return out;
}

class DragPan : public test::PageWindowTest {
protected:
    void SetUp() override {
        test::PageWindowTest::SetUp();
        mw.on_request_repair_action(record_int("request_repair_action"));
        mw.on_toggle_junk_item([this](int row, bool on) {
            calls.push_back("toggle_junk_item " + std::to_string(row) + (on ? " on" : " off"));
        });
    }
    QQuickItem* flick_of(const char* scroll_view) const {
        QQuickItem* view = item(scroll_view);
        return view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    }
    static double offset(QQuickItem* flick) {
        return flick->property("contentY").toReal() - flick->property("originY").toReal();
    }
    static QPoint centre(QQuickItem* it) {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }
    static double scene_y(QQuickItem* it) { return it->mapToScene(QPointF(0, 0)).y(); }
    // A press at `from`, the pointer moved by `dy` in ten steps, a release there.
    void drag(QPoint from, int dy) const {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(window, from + QPoint(0, dy * i / 10));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
        settle();
    }
};

TEST_F(DragPan, DraggingTheRepairPagePansItAndClicksStillClick) {
    mw.set_repair_actions(repair_tiles(36));
    for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        show_page(4, size.width(), size.height());
        QQuickItem* flick = flick_of("page_scroll");
        ASSERT_NE(flick, nullptr);
        test::scroll_to(flick, 0);
        settle();
        const double end = flick->property("contentHeight").toReal() - flick->height();
        ASSERT_GT(end, 600) << "the page scrolls";
        calls.clear();

        // A drag 300 px up that starts on a card: the cards move up with the
        // pointer, and the card pressed is not clicked.
        QQuickItem* card = item("tool_card_4");
        ASSERT_NE(card, nullptr);
        const double card_y = scene_y(card);
        drag(centre(card), -300);
        EXPECT_EQ(offset(flick), 300);
        EXPECT_EQ(scene_y(card), card_y - 300) << "the page follows the pointer";
        EXPECT_TRUE(calls.empty()) << "a drag is no click";
        EXPECT_TRUE(flick->property("interactive").toBool()) << "the wheel scrolls it again after a pan";

        // Down again from the gap between two cards (no control there), past
        // the top: the page stops at its top.
        QQuickItem* first = item("tool_card_0");
        QQuickItem* second = item("tool_card_1");
        ASSERT_TRUE(first && second);
        const QPointF gap = first->mapToScene(
            QPointF(first->width() + (second->x() - first->x() - first->width()) / 2, first->height() / 2));
        ASSERT_GT(second->x(), first->x() + first->width()) << "cards side by side with a gap";
        drag(gap.toPoint(), 400);
        EXPECT_EQ(offset(flick), 0) << "held at the top";
        EXPECT_TRUE(calls.empty());

        // Up by more than the page has: it stops at its end.
        drag(centre(item("tool_card_2")), -static_cast<int>(end) - 200);
        EXPECT_EQ(offset(flick), end) << "held at the end";
        EXPECT_TRUE(calls.empty());

        // A click, and a press that moves less than the drag threshold, click
        // the card and leave the page where it is.
        test::scroll_to(flick, 200);
        settle();
        QQuickItem* target = item("tool_card_6");
        ASSERT_NE(target, nullptr);
        click(target);
        drag(centre(target), -3);
        EXPECT_EQ(calls, (std::vector<std::string>{"request_repair_action 6", "request_repair_action 6"}));
        EXPECT_EQ(offset(flick), 200);
        EXPECT_TRUE(flick->property("interactive").toBool()) << "the wheel scrolls it again";
    }
}

// A page with nothing to scroll leaves the mouse alone: a press on a card
// that moves past the drag threshold and is released on the card still
// clicks it, as a press and release anywhere on a control do.
TEST_F(DragPan, APageWithNothingToScrollTakesNoDrag) {
    mw.set_repair_actions(repair_tiles(2));
    show_page(4, 1600, 1000);
    QQuickItem* flick = flick_of("page_scroll");
    ASSERT_NE(flick, nullptr);
    ASSERT_LE(flick->property("contentHeight").toReal(), flick->height()) << "nothing to scroll";
    QQuickItem* card = item("tool_card_1");
    ASSERT_NE(card, nullptr);
    ASSERT_GT(card->height(), 40);
    drag(centre(card), -20);
    EXPECT_EQ(calls, std::vector<std::string>{"request_repair_action 1"});
    EXPECT_EQ(offset(flick), 0);
}

// The scroll bar's handle dragged down moves the content down the page, as
// the bar does; the pan does not take the drag and move it the other way.
TEST_F(DragPan, TheScrollBarKeepsItsOwnDrag) {
    mw.set_repair_actions(repair_tiles(36));
    show_page(4, 900, 660);
    QQuickItem* flick = flick_of("page_scroll");
    QQuickItem* bar = test::vertical_scroll_bar(item("page_scroll"));
    ASSERT_TRUE(flick && bar);
    test::scroll_to(flick, 0);
    settle();
    const double size = bar->property("size").toReal();
    ASSERT_LT(size, 1.0);
    // The handle sits at the bar's top while the page is at its top.
    const QPoint handle = bar->mapToScene(QPointF(bar->width() / 2, bar->height() * size / 2)).toPoint();
    drag(handle, 100);
    EXPECT_GT(offset(flick), 100) << "the content moved down the page with the handle";
    EXPECT_TRUE(calls.empty());
}

// A cleanup tool's result list keeps the stock view's mouse drag, which does
// not pan: the rows stay where they are under a drag that starts on a row's
// check box, and the box, pressed and released at two places, stays unticked.
TEST_F(DragPan, AResultListKeepsTheStockDrag) {
    mw.set_junk_rows(test::junk_rows(40));
    mw.set_cleanup_tool_index(1);
    show_page(2, 1000, 700);
    QQuickItem* list = flick_of("result_list");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->property("contentHeight").toReal(), list->height() + 300) << "the list scrolls";
    QQuickItem* row = test::list_row(list, 2);
    ASSERT_NE(row, nullptr);
    QQuickItem* box = test::find_item(row, QStringLiteral("check"));
    ASSERT_NE(box, nullptr);
    const double row_y = scene_y(row);
    drag(centre(box), -200);
    EXPECT_EQ(offset(list), 0);
    EXPECT_EQ(scene_y(row), row_y);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(box->property("checked").toBool());
    click(box);
    EXPECT_EQ(calls, std::vector<std::string>{"toggle_junk_item 2 on"});
}

}  // namespace drag_pan
}  // namespace
}  // namespace brenvo::ui
