// The duplicate finder's results: the backend's pages of entries paged
// through, where each page opens, the select-all flag, the rows' positions on
// the page and the result buttons.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "duplicate_pages.h"
#include "qml_support.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

namespace colour = test::colour;
using test::backend_entries;
using test::DuplicatePages;
using test::rect_in;
using test::shown;
using test::text_of;

TEST_F(DuplicatePages, FortyEntriesPageThroughTheBackendWithTheListKept) {
    h.install_handlers();
    mw().set_duplicate_scope_shown(false);
    show();
    publish(backend_entries(20));  // 40 entries: 32 on the first page, 8 on the second

    QQuickItem* view = item("result_rows");
    ASSERT_NE(view, nullptr);
    QQuickItem* rows = view->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(rows, nullptr);
    auto row_count = [&] {
        int n = 0;
        for (QQuickItem* child : rows->childItems())
            if (child->objectName().startsWith("duplicate_group_row_")) ++n;
        return n;
    };
    // Only the rows around the part in view are made: all 32 held the window
    // when a scan's result came in.
    EXPECT_GT(row_count(), 0);
    EXPECT_LT(row_count(), 32);
    EXPECT_FALSE(item("prev_button")->isEnabled());
    EXPECT_TRUE(item("next_button")->isEnabled());
    EXPECT_FALSE(item("delete_selected_button")->isEnabled());
    EXPECT_EQ(text_of(item("selection_text")), QString::fromUtf8("已选0 项"));
    QQuickItem* last_row = test::list_row(view, 31);
    ASSERT_NE(last_row, nullptr);
    EXPECT_EQ(last_row->width(), 898 - 32);
    EXPECT_EQ(rect_in(last_row, rows).y(), 31 * 126);
    QObject* flick = group_flick();
    ASSERT_NE(flick, nullptr);
    flick->setProperty("contentY", 0);
    settle();

    // From the page's top, where its first row is made (the page asked for
    // from its end is the next test's).
    QPointer<QQuickItem> first_row = item("duplicate_group_row_0");
    ASSERT_TRUE(first_row);
    win->click(item("next_button"));
    settle();
    EXPECT_GT(row_count(), 0);
    EXPECT_LE(row_count(), 8);
    EXPECT_TRUE(item("prev_button")->isEnabled());
    EXPECT_FALSE(item("next_button")->isEnabled());
    EXPECT_EQ(item("duplicate_group_row_0"), first_row.data()) << "rows are kept across pages";
    EXPECT_EQ(text_of(test::find_item(first_row, "name_text")), "file_17_0.bin");
    EXPECT_EQ(flick->property("contentHeight").toReal(), 8 * 126);
    EXPECT_EQ(flick->property("contentY").toReal(), 0) << "the new page opens at its first group";

    // Delete enabling: something selected and no deletion running; a scan
    // does not disable it.
    flick->setProperty("contentY", 0);
    win->click(test::find_item(item("duplicate_group_row_1"), "row_check"));
    settle();
    EXPECT_EQ(text_of(item("selection_text")), QString::fromUtf8("已选1 项"));
    EXPECT_TRUE(item("delete_selected_button")->isEnabled());
    mw().set_clean_running(true);
    EXPECT_FALSE(item("delete_selected_button")->isEnabled());
    EXPECT_EQ(text_of(item("delete_selected_button")), QString::fromUtf8("删除选中"));
    mw().set_clean_running(false);
    mw().set_scan_running(true);
    EXPECT_TRUE(item("delete_selected_button")->isEnabled());
    mw().set_scan_running(false);

    win->click(item("prev_button"));
    settle();
    EXPECT_EQ(flick->property("contentHeight").toReal(), 32 * 126);
    EXPECT_EQ(text_of(item("selection_text")), QString::fromUtf8("已选1 项")) << "paging keeps the selection";
    EXPECT_FALSE(item("prev_button")->isEnabled());
}

// "下一页" and "上一页" open the page asked for at its first group, whatever
// the page before was scrolled to; a tick keeps the list where it is.
TEST_F(DuplicatePages, APageAskedForOpensAtItsFirstGroupATickStays) {
    h.install_handlers();
    mw().set_duplicate_scope_shown(false);
    show();
    publish(backend_entries(40));  // 80 entries: pages of 32, 32 and 16
    QObject* flick = group_flick();
    ASSERT_NE(flick, nullptr);
    ASSERT_EQ(flick->property("contentHeight").toReal(), 32 * 126);
    struct Step {
        const char* action;
        double scrolled_to;
        double shows_at;
        const char* first_name;
    };
    const Step steps[] = {
        {"next_button", 32 * 126 - 400, 0, "file_17_0.bin"},  // from the end of page 1
        {"next_button", 900, 0, "file_33_0.bin"},
        {"prev_button", 1500, 0, "file_17_0.bin"},   // from the middle of page 2
        {"row_check", 1500, 1500, "file_17_0.bin"},  // a tick on the shown page
        {"prev_button", 1500, 0, "file_1_0.bin"},
    };
    for (const Step& st : steps) {
        flick->setProperty("contentY", st.scrolled_to);
        settle();
        QQuickItem* target = item(st.action);
        if (std::string(st.action) == "row_check")  // the check box of the row at the top of the view
            target = test::find_item(item("duplicate_group_row_13"), "row_check");
        ASSERT_NE(target, nullptr) << st.action;
        win->click(target);
        settle();
        EXPECT_EQ(flick->property("contentY").toReal(), st.shows_at)
            << st.action << " from " << st.scrolled_to;
        EXPECT_EQ(text_of(test::find_item(item("duplicate_group_row_0"), "name_text")), st.first_name)
            << st.action;
    }
    EXPECT_EQ(text_of(item("selection_text")), QString::fromUtf8("已选1 项"))
        << "the tick reached the backend";
}

// Paged from the end of each page up to the last and back from the end of
// each: the page asked for shows its first group at the top, the view full of
// its rows (a shorter page too, whose view stood beyond its new end), and
// every row of the page can be scrolled to, the last one to the bottom.
TEST_F(DuplicatePages, APageAskedForFromTheEndOfTheOneBeforeShowsAllItsRows) {
    h.install_handlers();
    mw().set_duplicate_scope_shown(false);
    show();
    // 40 entries (pages of 32 and 8), 56 (32 and 24), 80 (32, 32 and 16).
    for (int groups : {20, 28, 40}) {
        SCOPED_TRACE(testing::Message() << groups << " groups");
        publish(backend_entries(groups));
        const int entries = 2 * groups;
        const int pages = (entries + 31) / 32;
        std::vector<std::pair<const char*, int>> steps;  // the button, the page it opens
        for (int p = 1; p < pages; ++p) steps.push_back({"next_button", p});
        for (int p = pages - 2; p >= 0; --p) steps.push_back({"prev_button", p});
        for (const auto& [button, page] : steps) {
            SCOPED_TRACE(testing::Message() << button << " to page " << page);
            QQuickItem* list = item("result_rows");
            ASSERT_NE(list, nullptr);
            test::scroll_to(list, -1);
            settle();
            win->click(item(button));
            settle();
            const int n = std::min(32, entries - 32 * page);
            ASSERT_EQ(list->property("count").toInt(), n);
            const double view = list->height();
            const double rows_height = 126.0 * n;
            const int in_view = static_cast<int>(std::ceil(std::min(view, rows_height) / 126));

            test::ShownRows shown = test::shown_rows(list);
            std::set<int> expected;
            for (int i = 0; i < in_view; ++i) expected.insert(i);
            EXPECT_EQ(shown.rows, expected) << "the rows in view, from the first";
            EXPECT_DOUBLE_EQ(shown.covered, std::min(view, rows_height)) << "no empty band in the view";
            QQuickItem* first = test::list_row(list, 0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(rect_in(first, list).y(), 0) << "the first group at the top";
            const int g = 16 * page + 1;  // the group of the page's first entry
            EXPECT_EQ(text_of(test::find_item(first, "name_text")),
                      QString::fromStdString("file_" + std::to_string(g) + "_0.bin"));

            // A view's height at a time down to the end: every row is met,
            // and the last one ends at the bottom of the view.
            std::set<int> met;
            for (double at = 0;; at += view) {
                test::scroll_to(list, at);
                settle();
                shown = test::shown_rows(list);
                EXPECT_DOUBLE_EQ(shown.covered, std::min(view, rows_height)) << "at " << at;
                met.insert(shown.rows.begin(), shown.rows.end());
                if (at + view >= rows_height) break;
            }
            EXPECT_EQ(met.size(), static_cast<std::size_t>(n));
            EXPECT_EQ(*met.rbegin(), n - 1);
            QQuickItem* last = test::list_row(list, n - 1);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(rect_in(last, list).bottom(), std::min(view, rows_height))
                << "the last row at the bottom";
        }
    }
}

TEST_F(DuplicatePages, SelectAllShowsTheBackendsFlag) {
    h.install_handlers();
    mw().set_duplicate_scope_shown(false);
    show();
    publish(backend_entries(20));
    QQuickItem* box = item("select_all_box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text_of(box), QString::fromUtf8("全选重复项"));
    EXPECT_FALSE(box->property("checked").toBool());
    EXPECT_EQ(rect_in(box, item("toolbar")).topLeft(), QPointF(12, 8));
    EXPECT_EQ(rect_in(item("selection_text"), item("toolbar")).x(), 12 + std::ceil(box->width()) + 10);

    win->click(box);
    settle();
    EXPECT_EQ(text_of(item("selection_text")), QString::fromUtf8("已选20 项")) << "every copy, kept ones not";
    box = item("select_all_box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->property("checked").toBool());

    win->click(box);
    settle();
    EXPECT_EQ(text_of(item("selection_text")), QString::fromUtf8("已选0 项"));
    EXPECT_FALSE(item("select_all_box")->property("checked").toBool());

    // The mark is the backend's: a click it ignores leaves the box as it was.
    take_calls();
    record_callbacks();
    win->click(item("select_all_box"));
    settle();
    EXPECT_EQ(take_calls(), std::vector<std::string>{"select_all_duplicates(true)"});
    EXPECT_FALSE(item("select_all_box")->property("checked").toBool());
}

TEST_F(DuplicatePages, RowsReportTheirPositionOnThePage) {
    mw().set_duplicate_scope_shown(false);
    show(900, 1000);
    publish(backend_entries(20), 1);  // the second page: entries 32..39

    QQuickItem* fifth = item("duplicate_group_row_4");
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(text_of(test::find_item(fifth, "name_text")), "file_19_0.bin") << "entry 36";
    // Entry 36 is a kept copy: only "打开位置". Its neighbour, entry 37, a copy.
    win->click(test::find_item(fifth, "open_button"));
    QQuickItem* sixth = item("duplicate_group_row_5");
    win->click(test::find_item(sixth, "row_check"));
    win->click(test::find_item(sixth, "remove_button"));
    EXPECT_EQ(take_calls(),
              (std::vector<std::string>{"open_duplicate_location(4)", "toggle_duplicate_file(5, true)",
                                        "delete_duplicate_file(5)"}));

    // The last row of a full page says 31.
    publish(backend_entries(20), 0);
    QObject* flick = group_flick();
    flick->setProperty("contentY", 32 * 126 - item("group_list")->height());
    settle();
    QQuickItem* last = item("duplicate_group_row_31");
    win->click(test::find_item(last, "row_check"));
    win->click(test::find_item(last, "open_button"));
    win->click(test::find_item(last, "remove_button"));
    EXPECT_EQ(take_calls(),
              (std::vector<std::string>{"toggle_duplicate_file(31, true)", "open_duplicate_location(31)",
                                        "delete_duplicate_file(31)"}));
    EXPECT_FALSE(test::find_item(last, "row_check")->property("checked").toBool())
        << "the mark shows the backend's selection, which the recorder left alone";
}

TEST_F(DuplicatePages, ResultButtonsFireTheirCallbacksWhenEnabled) {
    mw().set_duplicate_scope_shown(false);
    show();
    const std::vector<std::string> all{"duplicate_prev_page()", "duplicate_next_page()",
                                       "delete_selected_duplicates()"};
    for (bool enabled : {true, false}) {
        mw().set_duplicate_has_prev_page(enabled);
        mw().set_duplicate_has_next_page(enabled);
        mw().set_duplicate_selected_count(enabled ? 3 : 0);
        settle();
        for (const char* button : {"prev_button", "next_button", "delete_selected_button"})
            win->click(item(button));
        EXPECT_EQ(take_calls(), enabled ? all : std::vector<std::string>{}) << enabled;
    }
}

}  // namespace
}  // namespace brenvo::ui
