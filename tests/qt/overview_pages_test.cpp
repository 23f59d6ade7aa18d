// The overview, quick-access, system-repair and log pages in the program's
// window offscreen, on window properties the tests write: the large and the
// flexible overview layout, the clean card's tone and button rules, the
// status cards, the one-click panels, the tool grids and the log cards.
#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QString>
#include <string>
#include <vector>

#include "page_window.h"

namespace brenvo::test {
namespace {

using ui::rows::LogRow;
using ui::rows::StatusCard;
using ui::rows::ToolTile;

class OverviewPage : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        if (HasFatalFailure()) return;
        mw.set_status_cards({{"内存", "8.00 GB / 16.00 GB", "50%", 0},
                             {"CPU", "实时采样", "12%", 2},
                             {"GPU", "实时采样", "3%", 1},
                             {"进程", "当前运行", "214", 4}});
        mw.on_open_task_manager(record("open_task_manager"));
        mw.on_free_memory(record("free_memory"));
        mw.on_scan_and_clean_junk(record("scan_and_clean_junk"));
        mw.on_analyze_temp_files(record("analyze_temp_files"));
        mw.on_cancel_overview_scan(record("cancel_overview_scan"));
        mw.on_switch_page(record_int("switch_page"));
    }
    QQuickItem* page() const { return item("overview_page"); }
    QRectF row(const char* name) const {
        QQuickItem* it = item(name, page());
        EXPECT_NE(it, nullptr) << name;
        return it ? rect_in(it, page()) : QRectF();
    }
    static QString text_of(const QQuickItem* it) { return it ? it->property("text").toString() : QString(); }
};

TEST_F(OverviewPage, LargeWindowFixesTheRowsAndAddsTheSafetyCard) {
    struct Case {
        int width, height;
        bool large;
    };
    for (const Case c : {Case{1500, 820, true}, Case{1499, 900, false}, Case{1600, 819, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        show_page(0, c.width, c.height);
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(item("safety_notice", page()) != nullptr, c.large);
        const QRectF header = row("maintenance_header");
        EXPECT_EQ(header.height(), 28);
        EXPECT_EQ(header.top() - row("status_strip").bottom(), 12);
        EXPECT_EQ(row("one_click_row").top() - header.bottom(), 12);
        EXPECT_EQ(row("overview_cards").top() - row("one_click_row").bottom(), 12);
        if (c.large) {
            EXPECT_EQ(page()->height(), 612);
            const char* rows[] = {"status_strip", "maintenance_header", "one_click_row", "overview_cards",
                                  "safety_notice"};
            const double tops[] = {0, 124, 164, 306, 548};
            const double heights[] = {112, 28, 130, 230, 64};
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(row(rows[i]).top(), tops[i]) << rows[i];
                EXPECT_EQ(row(rows[i]).height(), heights[i]) << rows[i];
            }
            EXPECT_EQ(row("safety_notice").width(), page()->width());
        } else {
            // As high as the page host, the cards ending at the page's foot.
            EXPECT_EQ(page()->height(), item("page_host")->height());
            EXPECT_EQ(row("overview_cards").bottom(), page()->height());
        }
    }
}

TEST_F(OverviewPage, HeaderKeepsTitleAndTagAtTheirTextWidths) {
    for (int width : {1000, 2400}) {
        show_page(0, width, 700);
        QQuickItem* title = item("maintenance_title", page());
        QQuickItem* hint = item("maintenance_hint", page());
        QQuickItem* tag = item("tag", item("shortcut_tag", page()));
        ASSERT_TRUE(title && hint && tag);
        EXPECT_EQ(title->width(), title->implicitWidth());
        EXPECT_EQ(tag->width(), tag->implicitWidth());
        const QRectF header = row("maintenance_header");
        const QRectF tag_box = rect_in(tag, page());
        EXPECT_EQ(tag_box.top(), header.top()) << "the tag hangs from the row's top";
        EXPECT_EQ(tag_box.height(), 32);
        EXPECT_EQ(tag_box.right(), page()->width());
        // The hint takes every pixel between the title and the tag.
        const QRectF hint_box = rect_in(hint, page());
        EXPECT_EQ(hint_box.left(), title->width() + 8);
        EXPECT_EQ(hint_box.right() + 8, tag_box.left());
        EXPECT_EQ(text_of(tag), QStringLiteral("快捷键已启用"));
    }
}

TEST_F(OverviewPage, SafetyCardPlacesItsPartsFromTheRightEdge) {
    show_page(0, 1500, 820);
    QQuickItem* card = item("safety_notice", page());
    ASSERT_NE(card, nullptr);
    const double w = card->width();
    EXPECT_EQ(item("notice_text", card)->width(), w - 246);
    EXPECT_EQ(item("local_tag", card)->x(), w - 166);
    EXPECT_EQ(item("quarantine_tag", card)->x(), w - 86);
    EXPECT_EQ(item("quarantine_tag", card)->width(), 72);
    EXPECT_EQ(rect_in(item("shield", card), card), QRectF(14, 13, 38, 38));
    struct Case {
        const char* busy_text;
        const char* shown;
    };
    for (const Case c : {Case{"", "系统状态已就绪"}, Case{"就绪", "就绪"}, Case{" ", " "},
                         Case{"正在释放内存...", "正在释放内存..."}}) {
        mw.set_busy_text(c.busy_text);
        settle();
        EXPECT_EQ(text_of(item("notice_title", card)), QString::fromUtf8(c.shown)) << c.busy_text;
    }
}

TEST_F(OverviewPage, StatusCardsColourTheirValuesByToneAndOpenTaskManager) {
    struct Case {
        int tone;
        Pair colour;
    };
    const Case cases[] = {{0, colour::accent}, {1, colour::success}, {2, colour::warning},
                          {3, colour::danger}, {4, colour::text},    {5, colour::text},
                          {-1, colour::text}};
    std::vector<StatusCard> rows;
    // Each row's title, caption and value of its own, so a card that shows
    // another row's text or another field of its row reads wrong.
    for (size_t i = 0; i < std::size(cases); ++i)
        rows.push_back({"卡片 " + std::to_string(i), "说明 " + std::to_string(i),
                        std::to_string(cases[i].tone) + "%", cases[i].tone});
    mw.set_status_cards(rows);
    show_page(0, 1500, 820);
    for (size_t i = 0; i < std::size(cases); ++i) {
        QQuickItem* card = item(QStringLiteral("status_card_%1").arg(i), page());
        ASSERT_NE(card, nullptr) << i;
        EXPECT_EQ(text_of(item("title", card)), QString::fromStdString(rows[i].title));
        EXPECT_EQ(text_of(item("caption", card)), QString::fromStdString(rows[i].caption));
        EXPECT_EQ(text_of(item("value", card)), QString::fromStdString(rows[i].value));
    }
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        settle();
        for (size_t i = 0; i < std::size(cases); ++i) {
            QQuickItem* value = item("value", item(QStringLiteral("status_card_%1").arg(i), page()));
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(color_of(value), cases[i].colour.in(dark)) << "tone " << cases[i].tone;
        }
    }
    // Each click on any card asks for Task Manager once, with no argument.
    for (int i : {2, 0, 3}) click(item(QStringLiteral("status_card_%1").arg(i), page()));
    EXPECT_EQ(calls, (std::vector<std::string>(3, "open_task_manager")));

    // Cards follow the list; an empty list leaves the strip empty at its height.
    mw.set_status_cards({});
    settle();
    EXPECT_EQ(item("status_card_0", page()), nullptr);
    EXPECT_EQ(row("status_strip").height(), 112);
}

TEST_F(OverviewPage, StatusStripSharesItsWidthAndCentresTheTexts) {
    show_page(0, 1500, 820);
    const double width = row("status_strip").width();
    for (int i = 0; i < 4; ++i) {
        QQuickItem* card = item(QStringLiteral("status_card_%1").arg(i), page());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->height(), 112);
        EXPECT_NEAR(card->width(), (width - 36) / 4, 1.0) << i;
    }
    QQuickItem* first = item("status_card_0", page());
    EXPECT_EQ(text_of(item("title", first)), QStringLiteral("内存"));
    EXPECT_EQ(text_of(item("caption", first)), QStringLiteral("8.00 GB / 16.00 GB"));
    EXPECT_EQ(text_of(item("value", first)), QStringLiteral("50%"));
}

TEST_F(OverviewPage, OneClickPanelsShowTheirStateAndFireOnlyWhenIdle) {
    show_page(0);
    QQuickItem* optimize = item("optimize_panel", page());
    QQuickItem* clean = item("clean_panel", page());
    ASSERT_TRUE(optimize && clean);
    struct Case {
        bool shown, done;
        const char* optimize_title;
        const char* clean_title;
        bool fires;
    };
    for (const Case c : {Case{false, false, "一键优化", "一键清理", true},
                         Case{true, false, "正在优化...", "正在清理...", false},
                         Case{true, true, "优化完成", "清理完成", false},
                         Case{false, true, "优化完成", "清理完成", false}}) {
        SCOPED_TRACE(std::string(c.optimize_title));
        calls.clear();
        mw.set_optimize_progress_shown(c.shown);
        mw.set_optimize_done(c.done);
        mw.set_optimize_progress(0.4f);
        mw.set_clean_progress_shown(c.shown);
        mw.set_clean_done(c.done);
        mw.set_clean_progress(0.7f);
        settle();
        EXPECT_EQ(text_of(item("title", optimize)), QString::fromUtf8(c.optimize_title));
        EXPECT_EQ(text_of(item("title", clean)), QString::fromUtf8(c.clean_title));
        if (c.shown && !c.done) {
            EXPECT_EQ(text_of(item("bar_percent", optimize)), QStringLiteral("40%"));
            EXPECT_EQ(text_of(item("bar_percent", clean)), QStringLiteral("70%"));
        }
        click(optimize);
        click(clean);
        const std::vector<std::string> fired{"free_memory", "scan_and_clean_junk"};
        EXPECT_EQ(calls, c.fires ? fired : std::vector<std::string>());
    }
}

TEST_F(OverviewPage, MemoryCardShowsTheFiguresAsWritten) {
    mw.set_memory_load(0.63f);
    mw.set_memory_load_text("63%");
    mw.set_memory_used_text("10.08 GB");
    mw.set_memory_total_text("16.00 GB");
    mw.set_memory_available_text("5.92 GB");
    show_page(0, 1500, 820);
    QQuickItem* card = item("memory_card", page());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(text_of(item("tag", item("card_tag", card))), QStringLiteral("63%"));
    EXPECT_EQ(text_of(item("memory_used_line", card)), QStringLiteral("已用 10.08 GB / 总计 16.00 GB"));
    EXPECT_EQ(text_of(item("memory_available_line", card)), QStringLiteral("可用 5.92 GB"));
    EXPECT_FLOAT_EQ(item("memory_bar", card)->property("progress").toFloat(), 0.63f);
    const char* tiles[] = {"memory_used_tile", "memory_available_tile", "memory_total_tile"};
    const char* values[] = {"10.08 GB", "5.92 GB", "16.00 GB"};
    const Pair colours[] = {colour::text, colour::success, colour::text};
    for (int i = 0; i < 3; ++i) {
        QQuickItem* tile = item(tiles[i], card);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(text_of(item("figure", tile)), QString::fromUtf8(values[i]));
        EXPECT_EQ(color_of(item("figure", tile)), colours[i].light) << tiles[i];
        EXPECT_EQ(tile->height(), 52);
    }
    // An empty figure keeps the fixed parts and their spaces.
    mw.set_memory_used_text("");
    mw.set_memory_total_text("");
    settle();
    EXPECT_EQ(text_of(item("memory_used_line", card)), QStringLiteral("已用  / 总计 "));
    // Both cards take half of the row less the gap, the whole row's height.
    const QRectF cards = row("overview_cards");
    EXPECT_EQ(card->width(), (cards.width() - 12) / 2);
    EXPECT_EQ(item("clean_card", page())->width(), card->width());
    EXPECT_EQ(card->height(), 230);
}

TEST_F(OverviewPage, CleanCardToneAndButtonsFollowTheScanAndTheClean) {
    struct Case {
        bool scanning;
        const char* locations;
        bool cleaning;
        int tag_tone;
        bool size_green;
        const char* rescan_text;
        bool rescan_enabled;
        bool details_enabled;
    };
    const Case cases[] = {
        {false, "0 处", false, 1, true, "重新扫描", true, true},
        {false, "3 处", false, 2, false, "重新扫描", true, true},
        {false, "--", false, 2, false, "重新扫描", true, true},
        {false, "0处", false, 2, false, "重新扫描", true, true},
        {true, "0 处", false, 0, true, "扫描中", false, true},
        {true, "--", false, 0, false, "扫描中", false, true},
        {false, "3 处", true, 2, false, "重新扫描", false, false},
        {true, "3 处", true, 0, false, "扫描中", false, false},
    };
    const Pair tag_background[] = {colour::accent_soft, colour::success_soft, colour::warning_soft};
    const Pair tag_text[] = {colour::accent, colour::success, colour::warning};
    show_page(0, 1500, 820);
    QQuickItem* card = item("clean_card", page());
    ASSERT_NE(card, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locations) + (c.scanning ? " scanning" : "") +
                     (c.cleaning ? " cleaning" : ""));
        calls.clear();
        mw.set_overview_scanning(c.scanning);
        mw.set_overview_junk_location_text(c.locations);
        mw.set_quick_clean_running(c.cleaning);
        mw.set_overview_scan_status(c.scanning ? "正在扫描 临时文件" : "发现可清理项");
        settle();
        QQuickItem* tag = item("tag", item("card_tag", card));
        EXPECT_EQ(color_of(tag), tag_background[c.tag_tone].light);
        EXPECT_EQ(color_of(item("label", tag)), tag_text[c.tag_tone].light);
        EXPECT_EQ(text_of(tag), QString::fromUtf8(c.scanning ? "正在扫描 临时文件" : "发现可清理项"));
        EXPECT_EQ(color_of(item("figure", item("junk_size_tile", card))),
                  c.size_green ? colour::success.light : colour::text.light);
        EXPECT_EQ(item("overview_scan_overlay", card) != nullptr, c.scanning);
        QQuickItem* rescan = item("rescan_button", card);
        QQuickItem* details = item("details_button", card);
        ASSERT_TRUE(rescan && details);
        EXPECT_EQ(text_of(item("label", rescan)), QString::fromUtf8(c.rescan_text));
        EXPECT_EQ(rescan->isEnabled(), c.rescan_enabled);
        EXPECT_EQ(details->isEnabled(), c.details_enabled);
        EXPECT_EQ(rescan->height(), 32);
        click(rescan);
        click(details);
        std::vector<std::string> expected;
        if (c.rescan_enabled) expected.push_back("analyze_temp_files");
        if (c.details_enabled) expected.push_back("switch_page 2");
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(OverviewPage, ScanOverlaySitsAboveTheTilesAndStopsTheScan) {
    mw.set_overview_scan_progress(0.5f);
    show_page(0, 1500, 820);
    QQuickItem* card = item("clean_card", page());
    const QRectF tiles_before = rect_in(item("clean_tiles", card), card);
    EXPECT_EQ(item("overview_scan_overlay", card), nullptr);

    mw.set_overview_scanning(true);
    settle();
    QQuickItem* overlay = item("overview_scan_overlay", card);
    ASSERT_NE(overlay, nullptr);
    QQuickItem* bar = item("scan_bar", overlay);
    QQuickItem* stop = item("stop_scan_button", overlay);
    const QRectF row_box = rect_in(overlay, card);
    EXPECT_EQ(row_box.height(), 28);
    EXPECT_EQ(row_box.width(), card->width() - 28);
    EXPECT_EQ(rect_in(item("clean_tiles", card), card).top() - row_box.bottom(), 8);
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(bar->height(), 10);
    EXPECT_EQ(stop->y(), 0);
    EXPECT_EQ(stop->height(), 28);
    EXPECT_EQ(bar->width(), row_box.width() - 8 - stop->width());
    EXPECT_EQ(stop->x() + stop->width(), row_box.width());
    EXPECT_EQ(bar->property("target_width").toReal(), bar->width() / 2);
    EXPECT_EQ(text_of(item("label", stop)), QStringLiteral("停止扫描"));

    click(stop);
    click(stop);  // the row stays until the backend clears the flag
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel_overview_scan", "cancel_overview_scan"}));
    mw.set_overview_scanning(false);
    settle();
    EXPECT_EQ(item("overview_scan_overlay", card), nullptr);
    EXPECT_EQ(rect_in(item("clean_tiles", card), card), tiles_before) << "no room kept for the row";
}

TEST_F(OverviewPage, CleanCardShowsTheAnalysisFiguresAsWritten) {
    mw.set_overview_junk_size_text("1.50 GB");
    mw.set_overview_junk_count_text("1234 个");
    mw.set_overview_junk_location_text("7 处");
    mw.set_overview_last_clean_text("上次已安全清理 3 个位置，释放 12.00 MB");
    show_page(0);
    QQuickItem* card = item("clean_card", page());
    EXPECT_EQ(text_of(item("figure", item("junk_size_tile", card))), QStringLiteral("1.50 GB"));
    EXPECT_EQ(text_of(item("figure", item("junk_files_tile", card))), QStringLiteral("1234 个"));
    EXPECT_EQ(text_of(item("figure", item("scan_locations_tile", card))), QStringLiteral("7 处"));
    EXPECT_EQ(text_of(item("caption", item("scan_locations_tile", card))), QStringLiteral("扫描位置"));
    EXPECT_EQ(text_of(item("quick_clean_summary", card)),
              QStringLiteral("上次已安全清理 3 个位置，释放 12.00 MB"));
    // The buttons sit at the card's right edge, 8 px apart.
    QQuickItem* rescan = item("rescan_button", card);
    QQuickItem* details = item("details_button", card);
    EXPECT_EQ(rect_in(details, card).right(), card->width() - 14);
    EXPECT_EQ(rect_in(details, card).left() - rect_in(rescan, card).right(), 8);
}

// The quick-access and system-repair pages: one grid design over two lists.
class ToolPages : public PageWindowTest {
protected:
    static std::vector<ToolTile> tiles(int n) {
        std::vector<ToolTile> out;
        for (int i = 0; i < n; ++i)
            out.push_back({"font", "工具 " + std::to_string(i), "说明 " + std::to_string(i), i % 6});
        return out;
    }
    QQuickItem* card(QQuickItem* page, int i) const {
        return item(QStringLiteral("tool_card_%1").arg(i), page);
    }
    // Brings a card into view inside the page host's scroll area.
    void scroll_to(QQuickItem* target) {
        QObject* flick = item("page_scroll")->property("contentItem").value<QObject*>();
        ASSERT_NE(flick, nullptr);
        flick->setProperty("contentY", target->mapToItem(item("page_content"), QPointF(0, 0)).y());
        settle();
    }
};

TEST_F(ToolPages, CardsFillTwoColumnsInListOrderAndReportTheirPosition) {
    struct Case {
        int slot;
        const char* page_name;
        int count;
        double height;
        int clicked;
        const char* callback;
    };
    mw.on_launch_tool(record_int("launch_tool"));
    mw.on_request_repair_action(record_int("request_repair_action"));
    for (const Case c : {Case{1, "tool_launcher_page", 12, 564, 5, "launch_tool"},
                         Case{4, "system_repair_page", 36, 1716, 35, "request_repair_action"},
                         Case{1, "tool_launcher_page", 3, 180, 2, "launch_tool"}}) {
        SCOPED_TRACE(c.page_name + std::string(" with ") + std::to_string(c.count));
        calls.clear();
        if (c.slot == 1)
            mw.set_tool_tiles(tiles(c.count));
        else
            mw.set_repair_actions(tiles(c.count));
        show_page(c.slot);
        QQuickItem* page = item(c.page_name);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->height(), c.height);
        EXPECT_EQ(page->width(), item("page_host")->property("page_content_width").toReal());
        const double column = (page->width() - 12) / 2;
        for (int i = 0; i < c.count; ++i) {
            QQuickItem* it = card(page, i);
            ASSERT_NE(it, nullptr) << i;
            EXPECT_EQ(rect_in(it, page), QRectF((i % 2) * (column + 12), (i / 2) * 96, column, 84)) << i;
            EXPECT_EQ(it->property("title").toString(), QStringLiteral("工具 %1").arg(i));
            EXPECT_EQ(it->property("tone").toInt(), i % 6);
        }
        EXPECT_EQ(card(page, c.count), nullptr);
        scroll_to(card(page, c.clicked));
        click(card(page, c.clicked));
        click(card(page, c.clicked));
        const std::string expected = std::string(c.callback) + " " + std::to_string(c.clicked);
        EXPECT_EQ(calls, (std::vector<std::string>{expected, expected}));
    }
}

TEST_F(ToolPages, EmptyListGivesAnEmptyPage) {
    show_page(4);
    QQuickItem* page = item("system_repair_page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->height(), 0);
    EXPECT_EQ(card(page, 0), nullptr);
}

TEST_F(ToolPages, LongTextsNeverChangeTheCardHeight) {
    mw.set_tool_tiles({{"unknown-glyph", std::string(40, 'W'), std::string(400, 'x') + " 很长的说明", 9}});
    show_page(1);
    QQuickItem* it = card(item("tool_launcher_page"), 0);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->height(), 84);
    EXPECT_EQ(item("tool_launcher_page")->height(), 84);
}

class LogPage : public PageWindowTest {
protected:
    static std::vector<LogRow> log_rows(int n) {
        std::vector<LogRow> out;
        for (int i = 0; i < n; ++i)
            out.push_back(
                {"INFO", "记录 " + std::to_string(i), "2026-01-02 03:04:" + std::to_string(10 + i % 50)});
        return out;
    }
    QQuickItem* page() const { return item("log_page"); }
    QQuickItem* card(int i) const { return item(QStringLiteral("log_card_%1").arg(i), page()); }
};

TEST_F(LogPage, BadgesTakeTheirToneFromTheExactLevelText) {
    struct Case {
        const char* level;
        Pair text, background;
    };
    const Case cases[] = {
        {"ERROR", colour::danger, colour::danger_soft},  {"WARN", colour::warning, colour::warning_soft},
        {"INFO", colour::success, colour::success_soft}, {"error", colour::success, colour::success_soft},
        {"Warn", colour::success, colour::success_soft}, {"DEBUG", colour::success, colour::success_soft},
        {"", colour::success, colour::success_soft},
    };
    std::vector<LogRow> rows;
    for (const Case& c : cases) rows.push_back({c.level, "消息", "2026-01-02 03:04:05"});
    mw.set_log_rows(rows);
    show_page(6);
    ASSERT_NE(page(), nullptr);
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        settle();
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::string("level '") + cases[i].level + "'" + (dark ? " dark" : ""));
            QQuickItem* badge = item("level", card(int(i)));
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(color_of(badge), cases[i].background.in(dark));
            EXPECT_EQ(color_of(item("label", badge)), cases[i].text.in(dark));
            EXPECT_EQ(badge->height(), 32);
            EXPECT_NEAR(rect_in(badge, card(int(i))).right(), card(int(i))->width() - 12, 0.5);
        }
        EXPECT_EQ(color_of(card(0)), colour::surface.in(dark));
        EXPECT_EQ(border_color(card(0)), colour::border.in(dark));
    }
    EXPECT_EQ(item("level", card(6))->width(), 20) << "an empty level keeps an empty badge";
}

TEST_F(LogPage, HundredEntriesStackAtFixedHeightsAndANewOneComesFirst) {
    mw.set_log_rows(log_rows(100));
    show_page(6);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->height(), 8192);
    EXPECT_EQ(page()->width(), item("page_host")->property("page_content_width").toReal());
    QQuickItem* last = card(99);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->y(), 8118);
    EXPECT_EQ(last->height(), 74);
    EXPECT_EQ(card(100), nullptr);
    EXPECT_EQ(item("time", card(0))->property("text").toString(), QStringLiteral("2026-01-02 03:04:10"));
    EXPECT_EQ(rect_in(item("time", card(0)), card(0)).topLeft(), QPointF(12, 12));
    EXPECT_EQ(rect_in(item("message", card(0)), card(0)).topLeft(), QPointF(12, 48));

    // The backend puts a new entry in front and drops the oldest of a full log.
    std::vector<LogRow> rows = log_rows(100);
    rows.insert(rows.begin(), LogRow{"ERROR", "新的记录", "2026-01-02 03:05:00"});
    rows.pop_back();
    mw.set_log_rows(rows);
    settle();
    EXPECT_EQ(item("message", card(0))->property("text").toString(), QStringLiteral("新的记录"));
    EXPECT_EQ(item("message", card(1))->property("text").toString(), QStringLiteral("记录 0"));
    EXPECT_EQ(item("message", card(99))->property("text").toString(), QStringLiteral("记录 98"));
    EXPECT_EQ(card(100), nullptr);
    EXPECT_EQ(page()->height(), 8192);
}

TEST_F(LogPage, ALongMessageEndsInsideItsCardAndShowsWholeOnHover) {
    std::string long_message;
    for (int i = 0; i < 30; ++i) long_message += "很长的日志消息会换行 ";
    mw.set_log_rows(
        {{"INFO", long_message, "2026-01-02 03:04:05"}, {"INFO", "短消息", "2026-01-02 03:04:06"}});
    for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
        show_page(6, size.width(), size.height());
        QQuickItem* message = item("message", card(0));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->property("truncated").toBool());
        EXPECT_LE(rect_in(message, card(0)).top() + message->property("contentHeight").toReal(), 74)
            << "the drawn lines end inside the card";
        EXPECT_EQ(message->property("text").toString(), QString::fromStdString(long_message));
        EXPECT_EQ(card(0)->height(), 74);
        EXPECT_EQ(card(1)->y(), 82);
        EXPECT_EQ(page()->height(), 156);
        EXPECT_FALSE(item("message", card(1))->property("truncated").toBool());

        // The pointer on the cut message asks for the whole text; on the
        // short one it asks for nothing.
        QQuickItem* tip = item("full_text_tip_host", message);
        ASSERT_NE(tip, nullptr);
        EXPECT_FALSE(tip->property("shown").toBool());
        QTest::mouseMove(window, message->mapToScene(QPointF(40, 8)).toPoint());
        EXPECT_TRUE(pump_until([&] { return tip->property("shown").toBool(); }));
        QTest::mouseMove(window, item("message", card(1))->mapToScene(QPointF(10, 8)).toPoint());
        EXPECT_TRUE(pump_until([&] { return !tip->property("shown").toBool(); }));
        EXPECT_FALSE(item("full_text_tip_host", item("message", card(1)))->property("shown").toBool());
    }
}

// A message cut at the card shows that it goes on: its line ends in an
// ellipsis at the message's right edge, at every width. The toolkit's
// wrapping elision drops the ellipsis where the line breaks before a word too
// long for the rest of it (a host name), so the line looked whole.
TEST_F(LogPage, ACutMessageEndsInAnEllipsisAtTheRightEdge) {
    const std::string message =
        "上线统计请求失败：无法连接到服务器（update.brenvo.localhost: Failed to connect to "
        "update.brenvo.localhost port 80 after 0 ms: Couldn't connect to server）";
    mw.set_log_rows({{"ERROR", message, "2026-01-02 03:04:05"}});
    for (int width = 900; width <= 1100; width += 5) {
        SCOPED_TRACE("window width " + std::to_string(width));
        show_page(6, width, 660);
        QQuickItem* text = item("message", card(0));
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(text->property("truncated").toBool());
        const QImage image = window->grabWindow();
        const QRectF area = text->mapRectToScene(QRectF(0, 0, text->width(), 20));
        // The right-most column of the line that shows ink.
        qreal ink_right = area.left();
        for (qreal x = area.left(); x < area.right(); x += 1)
            if (strongest_contrast(image, QRectF(x, area.top(), 1, area.height()),
                                   colour::surface.in(false)) > 2)
                ink_right = x;
        EXPECT_GT(ink_right, area.right() - 16) << "the line stops short of its edge without an ellipsis";
    }
}

TEST_F(LogPage, EmptyLogGivesAnEmptyPage) {
    show_page(6);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->height(), 0);
    EXPECT_EQ(card(0), nullptr);
}

}  // namespace
}  // namespace brenvo::test
