// The window's lists whose model shrinks in place while they are scrolled to
// their end (a clean or a deletion of the last rows, a scan or a reload that
// finds fewer, a search that matches fewer), in the whole window offscreen:
// the view comes back within the rows that are left and is full of them, not
// left with one row made and an empty band, and every row left can still be
// scrolled to, the first one at the top and the last one at the bottom.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "page_window.h"
#include "qml_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {
// The other test files of the program share these files' unnamed namespace
// when they are compiled together.
namespace shrinking_lists {

std::vector<rows::LargeFileEntry> large_files(int n) {
    std::vector<rows::LargeFileEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"录像 " + std::to_string(i) + ".mkv", "D:\\Videos\\" + std::to_string(i) + ".mkv",
                       "120.0 MB", false});
    return out;
}
std::vector<rows::StartupEntry> startups(int n) {
    std::vector<rows::StartupEntry> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"startup", "启动项 " + std::to_string(i), "当前用户注册表 · Run",
                       "C:\\Tools\\tool" + std::to_string(i) + ".exe", "已启用", 0, true, true});
    return out;
}
std::vector<rows::SoftwareEntry> programs(int n) {
    std::vector<rows::SoftwareEntry> out;
    for (int i = 0; i < n; ++i) {
        rows::SoftwareEntry e;
        e.name = "程序 " + std::to_string(i);
        e.icon_name = "box";
        out.push_back(e);
    }
    return out;
}

// One list: how to show it with `n` rows, the scroll view whose flickable
// scrolls the rows, the height of a row and the space between two.
struct List {
    const char* name;
    std::function<void(MainWindow&, int)> fill;
    std::function<void(MainWindow&)> open;
    const char* scroll_view;
    double row_height;
    double spacing;
    // The rows by index when they are not the flickable's own children
    // (the software page's rows in the page host); empty: the list's delegates.
    const char* row_prefix;
};

class ShrinkingLists : public test::PageWindowTest {
protected:
    QQuickItem* flickable(const List& l) const {
        QQuickItem* view = item(l.scroll_view);
        return view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    }
    test::ShownRows shown(const List& l, int n) const {
        QQuickItem* flick = flickable(l);
        if (!l.row_prefix) return test::shown_rows(flick);
        std::vector<QQuickItem*> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(item(QString::fromLatin1(l.row_prefix) + QString::number(i)));
        return test::shown_rows(flick, rows);
    }
};

const List kLists[] = {
    {"junk", [](MainWindow& mw, int n) { mw.set_junk_rows(test::junk_rows(n)); },
     [](MainWindow& mw) {
         mw.set_current_page(2);
         mw.set_cleanup_tool_index(1);
     },
     "result_list", 78, 0, nullptr},
    {"large files", [](MainWindow& mw, int n) { mw.set_large_file_rows(large_files(n)); },
     [](MainWindow& mw) {
         mw.set_current_page(2);
         mw.set_cleanup_tool_index(4);
     },
     "result_list", 112, 0, nullptr},
    {"startup items", [](MainWindow& mw, int n) { mw.set_startup_rows(startups(n)); },
     [](MainWindow& mw) {
         mw.set_current_page(2);
         mw.set_cleanup_tool_index(6);
     },
     "startup_item_list", 104, 0, nullptr},
    {"software", [](MainWindow& mw, int n) { mw.set_software_rows(programs(n)); },
     [](MainWindow& mw) { mw.set_current_page(3); }, "page_scroll", 88, 8, "software_row_"},
};

TEST_F(ShrinkingLists, AListShrunkAtItsEndShowsTheRowsLeft) {
    struct Shrink {
        int from, to;
    };
    // The last row removed; all but a view's worth; all but a few (fewer
    // than fit the view).
    const Shrink shrinks[] = {{60, 59}, {60, 6}, {60, 3}};
    for (const List& l : kLists) {
        for (const Shrink& sh : shrinks) {
            SCOPED_TRACE(testing::Message() << l.name << ": " << sh.from << " rows, then " << sh.to);
            l.fill(mw, 0);
            l.open(mw);
            window->resize(1000, 700);
            settle();
            l.fill(mw, sh.from);
            settle();
            QQuickItem* flick = flickable(l);
            ASSERT_NE(flick, nullptr);
            test::scroll_to(flick, -1);
            settle();
            ASSERT_EQ(shown(l, sh.from).rows.count(sh.from - 1), 1u) << "the last row shown before";

            l.fill(mw, sh.to);
            settle();
            const double view = flick->height();
            const double top = flick->property("originY").toReal();
            const double content = flick->property("contentHeight").toReal();
            const double offset = flick->property("contentY").toReal() - top;
            EXPECT_GE(offset, 0) << "the view within the rows";
            EXPECT_LE(offset, std::max(0.0, content - view)) << "the view within the rows";
            // Whatever part of the rows is in view is covered by rows (the
            // gaps between the software rows aside).
            const double rows_height = sh.to * l.row_height + (sh.to - 1) * l.spacing;
            test::ShownRows now = shown(l, sh.to);
            EXPECT_GE(
                now.rows.size(),
                std::min<std::size_t>(sh.to, static_cast<std::size_t>(view / (l.row_height + l.spacing))));
            if (l.spacing == 0) {
                EXPECT_DOUBLE_EQ(now.covered, std::min(view, rows_height)) << "no empty band in the view";
            }

            // From the top down, a view's height at a time: every row left is
            // met, the first at the top and the last ending at the bottom.
            std::set<int> met;
            for (double at = 0;; at += view) {
                test::scroll_to(flick, at);
                settle();
                const test::ShownRows step = shown(l, sh.to);
                met.insert(step.rows.begin(), step.rows.end());
                if (at == 0) {
                    EXPECT_EQ(step.rows.count(0), 1u) << "the first row at the top";
                }
                if (at + view >= content) break;
            }
            EXPECT_EQ(met.size(), static_cast<std::size_t>(sh.to));
            if (!met.empty()) {
                EXPECT_EQ(*met.begin(), 0);
                EXPECT_EQ(*met.rbegin(), sh.to - 1);
            }
        }
    }
}

// The page host keeps each page's offset: the software page left at the end
// of a long list comes back, after a reload or a search that shows fewer
// programs, within its shorter content and showing its rows, not scrolled
// past them.
TEST_F(ShrinkingLists, TheSoftwarePageComesBackWithinAShorterList) {
    const List& l = kLists[3];
    for (int to : {40, 3}) {
        SCOPED_TRACE(to);
        l.fill(mw, 60);
        show_page(3);
        QQuickItem* flick = flickable(l);
        ASSERT_NE(flick, nullptr);
        test::scroll_to(flick, -1);
        settle();
        show_page(6);
        l.fill(mw, to);
        show_page(3);
        flick = flickable(l);
        const double view = flick->height();
        const double content = flick->property("contentHeight").toReal();
        const double offset = flick->property("contentY").toReal();
        EXPECT_EQ(offset, std::max(0.0, content - view)) << "at the end of the rows left";
        const test::ShownRows now = shown(l, to);
        ASSERT_FALSE(now.rows.empty());
        EXPECT_EQ(*now.rows.rbegin(), to - 1) << "the last row in view";
        EXPECT_GE(now.rows.size(), std::min<std::size_t>(to, static_cast<std::size_t>(view / 96)));
    }
}

}  // namespace shrinking_lists
}  // namespace
}  // namespace brenvo::ui
