// The duplicate finder's results view while it scans: one of three list-area
// contents, the scanning column, the busy bar and the scan card, and where
// the table card goes beside the running tasks' cards.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <algorithm>
#include <string>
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
using test::gone;
using test::rect_in;
using test::shown;
using test::text_of;

TEST_F(DuplicatePages, ListAreaHoldsExactlyOneOfScanningEmptyAndTheList) {
    struct Case {
        bool scan_running;
        int groups;
        bool scanned;
        const char* shows;
        const char* title;
        const char* hint;
    };
    const Case cases[] = {
        {false, 0, false, "empty_state", "等待扫描完成", "点击“开始扫描”后，这里会显示结果"},
        {false, 0, true, "empty_state", "未发现重复文件", "可以尝试重新扫描更多目录"},
        {true, 0, false, "scanning_state", "正在扫描重复文件...", "正在哈希 12 个文件"},
        {true, 1, false, "group_list", "", ""},
        {false, 1, true, "group_list", "", ""},
    };
    mw().set_duplicate_scope_shown(false);
    show();
    for (const Case& c : cases) {
        const std::string what = std::string(c.shows) + (c.scan_running ? " while scanning" : "") +
                                 (c.scanned ? " after a scan" : "");
        publish(backend_entries(c.groups));
        mw().set_scan_running(c.scan_running);
        mw().set_scan_progress_text("正在哈希 12 个文件");
        mw().set_duplicate_scanned(c.scanned);
        settle();
        for (const char* part : {"empty_state", "scanning_state", "group_list"})
            EXPECT_EQ(item(part) != nullptr, std::string(part) == c.shows) << what << ": " << part;
        QQuickItem* area = item(c.shows);
        ASSERT_NE(area, nullptr) << what;
        EXPECT_EQ(rect_in(area, item("table_card")), QRectF(1, 97, 898, 700 - item("table_card")->y() - 98))
            << what;
        if (std::string(c.shows) == "empty_state") {
            EXPECT_EQ(text_of(in("empty_state", "empty_title")), QString::fromUtf8(c.title)) << what;
            EXPECT_EQ(text_of(in("empty_state", "empty_hint")), QString::fromUtf8(c.hint)) << what;
        } else if (std::string(c.shows) == "scanning_state") {
            EXPECT_EQ(text_of(item("scanning_title")), QString::fromUtf8(c.title)) << what;
            EXPECT_EQ(text_of(item("scanning_status_text")), QString::fromUtf8(c.hint)) << what;
        }
    }

    // A new page of entries keeps the list; an empty page replaces it.
    publish(backend_entries(3));
    QPointer<QQuickItem> list = item("group_list");
    ASSERT_TRUE(list);
    publish(backend_entries(5));
    EXPECT_EQ(item("group_list"), list.data());
    publish({});
    EXPECT_TRUE(gone(list));
    EXPECT_NE(item("empty_state"), nullptr);
}

TEST_F(DuplicatePages, ScanningColumnKeeps260To520PixelsCentred) {
    struct Case {
        int width;
        double column_x, column_width;
    };
    mw().set_duplicate_scope_shown(false);
    mw().set_scan_running(true);
    for (const Case& c : {Case{900, (898 - 520) / 2.0, 520}, Case{500, (498 - 402) / 2.0, 402},
                          Case{300, (298 - 260) / 2.0, 260}, Case{200, (198 - 260) / 2.0, 260}}) {
        show(c.width, 700);
        QQuickItem* card = item("scanning_state");
        ASSERT_NE(card, nullptr);
        const double band_y = (card->height() - 168) / 2;
        EXPECT_EQ(rect_in(item("state_column"), card), QRectF(c.column_x, band_y, c.column_width, 168))
            << c.width;
        EXPECT_EQ(rect_in(item("busy_indicator"), card),
                  QRectF(c.column_x + (c.column_width - 48) / 2, band_y + 30, 48, 48))
            << c.width;
        EXPECT_EQ(rect_in(item("scanning_title"), card).y(), band_y + 88) << c.width;
        EXPECT_EQ(rect_in(item("scanning_status_text"), card).y(), band_y + 120) << c.width;
    }
    // The indicator turns with the window's spinner, lit in the danger colour.
    for (int frame : {0, 5, 9, 17}) {
        mw().set_spinner_frame(frame);
        EXPECT_EQ(item("busy_indicator")->property("step").toInt(), frame);
    }
    EXPECT_EQ(test::color_of(item("busy_indicator")), colour::danger.in(false));
}

TEST_F(DuplicatePages, BusyBarPulsesBetween18And50PercentNeverUnder48) {
    auto bar = scene(
        "IndeterminateBar { objectName: 'bar'; width: 300; height: 8 }\n"
        "IndeterminateBar { objectName: 'narrow'; y: 20; width: 100; height: 8 }");
    QQuickItem* wide = bar->item("bar");
    QQuickItem* narrow = bar->item("narrow");
    ASSERT_TRUE(wide && narrow);
    struct Case {
        int step;
        double share;  // of the width
    };
    const Case cases[] = {{0, 0.18},  {1, 0.22},  {4, 0.34},  {8, 0.50},  {9, 0.50},  {13, 0.34},
                          {17, 0.18}, {18, 0.18}, {26, 0.50}, {-1, 0.18}, {-9, 0.50}, {-18, 0.18}};
    for (const Case& c : cases) {
        for (QQuickItem* b : {wide, narrow}) {
            b->setProperty("step", c.step);
            const double expected = std::max(48.0, c.share * b->width());
            QQuickItem* fill = test::find_item(b, "fill");
            EXPECT_NEAR(b->property("fill_width").toReal(), expected, 1e-4)
                << "step " << c.step << " on " << b->width();
            EXPECT_NEAR(fill->width(), expected, 1e-4) << "the fill follows at once, step " << c.step;
        }
    }
    EXPECT_EQ(test::color_of(test::find_item(wide, "fill")), colour::accent.in(false)) << "default colour";
    EXPECT_EQ(test::color_of(wide), colour::track.in(false));
    EXPECT_TRUE(test::find_item(narrow, "fill_clip")->clip()) << "a 48 px fill is cut at a narrower track";
}

TEST_F(DuplicatePages, ScanCardFloorsItsBarAt3PercentAndSaysZero) {
    mw().set_duplicate_scope_shown(false);
    mw().set_scan_running(true);
    mw().set_scan_progress(0);
    mw().set_scan_progress_text("正在准备重复文件扫描...");
    show();
    QQuickItem* card = item("scan_progress_overlay");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(rect_in(card, item("duplicate_results_view")), QRectF(0, 0, 900, 88));
    EXPECT_EQ(item("table_card")->y(), 100);
    EXPECT_EQ(rect_in(item("overlay_row"), card), QRectF(12, 12, 876, 30));
    EXPECT_EQ(rect_in(item("scan_bar"), card), QRectF(12, 49, 876, 10));
    EXPECT_EQ(rect_in(item("busy_bar"), card), QRectF(12, 66, 876, 8));
    EXPECT_EQ(test::color_of(item("scan_bar"), "fill_color"), colour::danger.in(false));
    EXPECT_EQ(test::color_of(item("indeterminate_bar"), "fill_color"), colour::danger.in(false));
    EXPECT_EQ(text_of(item("scan_status_label")), QString::fromUtf8("正在准备重复文件扫描..."));

    struct Case {
        double progress;
        const char* text;
        double bar;
    };
    for (const Case& c : {Case{0, "0%", 0.03}, Case{0.02, "2%", 0.03}, Case{0.03, "3%", 0.03},
                          Case{0.125, "13%", 0.125}, Case{1, "100%", 1}}) {
        mw().set_scan_progress(static_cast<float>(c.progress));
        EXPECT_EQ(text_of(item("scan_percent_label")), QString::fromLatin1(c.text)) << c.progress;
        EXPECT_NEAR(item("scan_bar")->property("target_width").toReal(), c.bar * 876, 1e-3) << c.progress;
    }
    mw().set_spinner_frame(8);
    EXPECT_NEAR(item("indeterminate_bar")->property("fill_width").toReal(), 0.5 * 876, 1e-3);

    take_calls();
    win->click(item("stop_button"));
    EXPECT_EQ(take_calls(), std::vector<std::string>{"stop_scan()"});
    mw().set_scan_running(false);
    settle();
    EXPECT_EQ(item("scan_progress_overlay"), nullptr);
    EXPECT_EQ(item("table_card")->y(), 0);
}

TEST_F(DuplicatePages, TableCardMovesBelowTheRunningTasksCards) {
    struct Case {
        bool scan, clean;
        double table_y, clean_y;
    };
    mw().set_duplicate_scope_shown(false);
    show();
    for (const Case& c : {Case{false, false, 0, -1}, Case{true, false, 100, -1}, Case{false, true, 88, 0},
                          Case{true, true, 100, 96}}) {
        mw().set_scan_running(c.scan);
        mw().set_clean_running(c.clean);
        settle();
        const std::string what = std::string(c.scan ? "scan" : "") + (c.clean ? " clean" : "");
        EXPECT_EQ(rect_in(item("table_card"), item("duplicate_results_view")),
                  QRectF(0, c.table_y, 900, 700 - c.table_y))
            << what;
        QQuickItem* clean_card = item("clean_progress_section");
        ASSERT_EQ(clean_card != nullptr, c.clean) << what;
        if (clean_card) {
            EXPECT_EQ(rect_in(clean_card, item("duplicate_results_view")).y(), c.clean_y) << what;
            EXPECT_EQ(clean_card->width(), 900) << what;
        }
    }
    // The header columns at W = 900, lined up with the rows' (866 wide).
    struct Column {
        const char* name;
        double x, width;
    };
    for (const Column& col : {Column{"header_select_text", 12, 28}, Column{"header_type_text", 52, 42},
                              Column{"header_group_text", 106, 550}, Column{"header_size_text", 668, 186}}) {
        EXPECT_EQ(rect_in(item(col.name), item("header_row")), QRectF(col.x, 0, col.width, 38)) << col.name;
    }
    EXPECT_EQ(rect_in(item("toolbar"), item("table_card")), QRectF(1, 1, 898, 56));
    EXPECT_EQ(rect_in(item("header_row"), item("table_card")), QRectF(1, 58, 898, 38));
}

}  // namespace
}  // namespace brenvo::ui
