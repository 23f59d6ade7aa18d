// The duplicate finder's pages offscreen, inside the cleanup tools host as
// tool 5: the scope view and the results view exclude each other; the scope
// view follows the folder list and the picker flag; the results view shows
// the scan card with its busy bar, one of three list-area contents and the
// backend's page of entries, whose rows report their position on the page.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/files/duplicates.h"
#include "fakes/backend_fixture.h"
#include "page_window.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

namespace colour = test::colour;
using test::rect_in;

// Whether `item` has been deleted, once deferred deletions have run.
bool gone(const QPointer<QQuickItem>& item) {
    return test::pump_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return item.isNull();
    });
}

bool shown(const QQuickItem* item) {
    return item != nullptr && item->isVisible();
}

QString text_of(const QQuickItem* item) {
    return item ? item->property("text").toString() : QString();
}

std::vector<rows::ScopeFolder> folders(int n) {
    std::vector<rows::ScopeFolder> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"文件夹 " + std::to_string(i), "/home/user/folder_" + std::to_string(i)});
    return out;
}

// `groups` groups of two files each, the first of each kept, as a scan
// leaves them in the state.
std::vector<DuplicateEntry> backend_entries(int groups) {
    std::vector<DuplicateEntry> out;
    for (int g = 1; g <= groups; ++g) {
        for (int copy = 0; copy < 2; ++copy) {
            DuplicateEntry e;
            e.group_label = "重复组 " + std::to_string(g);
            e.file_name = "file_" + std::to_string(g) + "_" + std::to_string(copy) + ".bin";
            e.path = "/data/" + std::string(copy == 0 ? "a/" : "b/") + e.file_name;
            e.group_number = static_cast<std::uint64_t>(g);
            e.size = 4096;
            e.keep = copy == 0;
            out.push_back(std::move(e));
        }
    }
    return out;
}

class DuplicatePages : public test::WidgetTest {
protected:
    void SetUp() override {
        MainWindowAdapter::set_instance(&adapter);
        test::WidgetTest::SetUp();
        record_callbacks();
        mw().set_cleanup_tool_index(5);
    }
    void TearDown() override {
        win.reset();
        test::WidgetTest::TearDown();
        MainWindowAdapter::set_instance(nullptr);
    }

    MainWindow& mw() { return *h.window; }

    // The cleanup tools host as the window lays it out, `width` by `height`.
    void show(int width = 900, int height = 700) {
        win = scene(QByteArray("CleanupToolsHost { objectName: 'tools'; width: ") +
                        QByteArray::number(width) + "; height: " + QByteArray::number(height) + " }",
                    width, height);
        settle();
    }
    void settle() { win->settle(); }
    QQuickItem* item(const char* name) const { return win->item(QString::fromLatin1(name)); }
    QQuickItem* in(const char* parent, const char* name) const {
        QQuickItem* p = item(parent);
        return p ? test::find_item(p, QString::fromLatin1(name)) : nullptr;
    }

    // Every callback the pages fire, as "name(args)".
    void record_callbacks() {
        MainWindow& w = mw();
        auto note = [this](std::string s) { calls.push_back(std::move(s)); };
        w.on_scan_duplicates([note] { note("scan_duplicates()"); });
        w.on_pick_duplicate_folder([note] { note("pick_duplicate_folder()"); });
        w.on_restore_default_folders([note] { note("restore_default_folders()"); });
        w.on_remove_duplicate_folder(
            [note](int r) { note("remove_duplicate_folder(" + std::to_string(r) + ")"); });
        w.on_stop_scan([note] { note("stop_scan()"); });
        w.on_duplicate_prev_page([note] { note("duplicate_prev_page()"); });
        w.on_duplicate_next_page([note] { note("duplicate_next_page()"); });
        w.on_delete_selected_duplicates([note] { note("delete_selected_duplicates()"); });
        w.on_select_all_duplicates(
            [note](bool c) { note(std::string("select_all_duplicates(") + (c ? "true" : "false") + ")"); });
        w.on_toggle_duplicate_file([note](int r, bool c) {
            note("toggle_duplicate_file(" + std::to_string(r) + ", " + (c ? "true" : "false") + ")");
        });
        w.on_open_duplicate_location(
            [note](int r) { note("open_duplicate_location(" + std::to_string(r) + ")"); });
        w.on_delete_duplicate_file(
            [note](int r) { note("delete_duplicate_file(" + std::to_string(r) + ")"); });
    }
    std::vector<std::string> take_calls() { return std::exchange(calls, {}); }

    // The state's entries published as the backend publishes them.
    void publish(std::vector<DuplicateEntry> entries, std::uint64_t page = 0) {
        {
            auto s = h.state();
            s->duplicate_entries = std::move(entries);
            s->duplicate_page = page;
            s->duplicates_scanned = true;
            s->cleanup_tool = CleanupTool::Duplicates;
            s->duplicate_scope_shown = false;
            recount_duplicates(*s);
        }
        h.refresh();
        settle();
    }

    QObject* group_flick() const {
        QQuickItem* list = item("group_list");
        return list ? list->property("contentItem").value<QObject*>() : nullptr;
    }

    test::BackendHarness h;
    MainWindowAdapter adapter{*h.window};
    std::unique_ptr<test::SceneWindow> win;
    std::vector<std::string> calls;
};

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

// One row on its own, 860 wide.
class DuplicateRow : public test::WidgetTest {
protected:
    std::unique_ptr<test::SceneWindow> row_scene(const char* entry, int row_index = 3) {
        return scene(QByteArray("DuplicateGroupRow { objectName: 'row'; width: 860; row_index: ") +
                         QByteArray::number(row_index) + "; entry: (" + entry + ") }",
                     900, 200);
    }
};

TEST_F(DuplicateRow, KeptCopyAndDuplicateCopyVariants) {
    struct Case {
        const char* entry;
        bool keep, selected;
    };
    const Case cases[] = {
        {"{ icon: 'copy', group: '重复组 2', name: 'a.txt', path: '/d/a.txt', size_text: '1.00 KB', tone: 1, "
         "keep: true, selected: false }",
         true, false},
        {"{ icon: 'copy', group: '重复组 2', name: 'b.txt', path: '/d/b.txt', size_text: '1.00 KB', tone: 3, "
         "keep: false, selected: false }",
         false, false},
        {"{ icon: 'copy', group: '重复组 2', name: 'b.txt', path: '/d/b.txt', size_text: '1.00 KB', tone: 3, "
         "keep: false, selected: true }",
         false, true},
        // The backend's selection never holds a kept copy; if it did, the
        // background would say so and no box would appear.
        {"{ icon: 'copy', group: '重复组 2', name: 'a.txt', path: '/d/a.txt', size_text: '1.00 KB', tone: 1, "
         "keep: true, selected: true }",
         true, true},
    };
    for (const Case& c : cases) {
        auto s = row_scene(c.entry);
        const std::string what = std::string(c.keep ? "kept" : "copy") + (c.selected ? ", selected" : "");
        QQuickItem* row = s->item("row");
        EXPECT_EQ(row->height(), 126) << what;
        EXPECT_EQ(test::color_of(row), (c.selected ? colour::accent_faint : colour::transparent).in(false))
            << what;
        EXPECT_EQ(shown(s->item("keep_mark")), c.keep) << what;
        EXPECT_EQ(shown(s->item("row_check")), !c.keep) << what;
        EXPECT_EQ(shown(s->item("keep_badge")), c.keep) << what;
        EXPECT_EQ(shown(s->item("remove_button")), !c.keep) << what;
        EXPECT_TRUE(shown(s->item("open_button"))) << what;
        EXPECT_EQ(text_of(s->item("copy_tag")), QString::fromUtf8(c.keep ? "保留" : "重复副本")) << what;
        EXPECT_EQ(s->item("copy_tag")->property("tone").toInt(), c.keep ? 1 : 3) << what;
        EXPECT_EQ(s->item("file_icon")->property("tone").toInt(), c.keep ? 1 : 3) << what;
        EXPECT_EQ(s->item("group_tag")->property("tone").toInt(), 4) << what;
        EXPECT_EQ(text_of(s->item("group_tag")), QString::fromUtf8("重复组 2")) << what;
        EXPECT_EQ(text_of(s->item("keep_badge")), QString::fromUtf8("保留 1 份")) << what;
        if (!c.keep) {
            EXPECT_EQ(s->item("row_check")->property("checked").toBool(), c.selected) << what;
        }

        // Cells at 12, 52, 106 and R - 198; each stack centred in 125.
        EXPECT_EQ(rect_in(s->item("check_cell"), row), QRectF(12, 0.5, 28, 125)) << what;
        EXPECT_EQ(rect_in(s->item("icon_cell"), row), QRectF(52, 0.5, 42, 125)) << what;
        EXPECT_EQ(rect_in(s->item("name_cell"), row), QRectF(106, 0.5, 544, 125)) << what;
        EXPECT_EQ(rect_in(s->item("action_cell"), row), QRectF(662, 0.5, 186, 125)) << what;
        EXPECT_EQ(rect_in(s->item(c.keep ? "keep_mark" : "row_check"), s->item("check_cell")).y(),
                  c.keep ? 51.5 : 42.5)
            << what;
        EXPECT_EQ(rect_in(s->item("file_icon"), s->item("icon_cell")), QRectF(0, 41.5, 42, 42)) << what;
        const QRectF size = rect_in(s->item("size_label"), s->item("action_cell"));
        const QRectF last =
            rect_in(s->item(c.keep ? "open_button" : "remove_button"), s->item("action_cell"));
        EXPECT_NEAR(size.y() + (last.bottom() - size.y()) / 2, 62.5, 0.5) << what;
        // "打开位置" 40 high, "删除" 32, 8 apart under the size and the badge.
        EXPECT_EQ(last.bottom() - size.bottom(), 88) << what;
        EXPECT_EQ(rect_in(s->item("open_button"), s->item("action_cell")).size(), QSizeF(186, 40)) << what;
        if (!c.keep) {
            EXPECT_EQ(rect_in(s->item("remove_button"), s->item("action_cell")).size(), QSizeF(186, 32))
                << what;
        }
        EXPECT_EQ(rect_in(s->item("row_divider"), row), QRectF(0, 125, 860, 1)) << what;

        // The two tags share the tag row: each its text + 20 plus half of
        // what is left.
        QQuickItem* group = s->item("group_tag");
        QQuickItem* copy = s->item("copy_tag");
        const double spare = (544 - 8 - group->implicitWidth() - copy->implicitWidth()) / 2;
        EXPECT_EQ(group->width(), group->implicitWidth() + spare) << what;
        EXPECT_EQ(copy->x(), group->width() + 8) << what;
        EXPECT_EQ(copy->x() + copy->width(), 544) << what;
    }
}

TEST_F(DuplicateRow, ActionsReportTheRowIndexOnce) {
    auto s = row_scene(
        "{ icon: 'copy', group: '重复组 1', name: 'b.txt', path: '/d/b.txt', size_text: '1 B', tone: 3, "
        "keep: false, selected: false }",
        7);
    QObject* row = s->item("row");
    QSignalSpy toggled(row, SIGNAL(toggled(int, bool)));
    QSignalSpy opened(row, SIGNAL(open_location(int)));
    QSignalSpy deleted(row, SIGNAL(delete_requested(int)));
    s->click(s->item("row_check"));
    s->click(s->item("row_check"));
    s->click(s->item("open_button"));
    s->click(s->item("remove_button"));
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_EQ(toggled.at(0), (QVariantList{7, true}));
    EXPECT_EQ(toggled.at(1), (QVariantList{7, true})) << "the mark went back to the entry between the clicks";
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 7);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), 7);
    EXPECT_FALSE(s->item("row_check")->property("checked").toBool());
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
