// The software page's dialogs: the details of one program (its card, long
// texts and words that do not fit) and the residue left by an uninstall.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "qml_support.h"
#include "software_page.h"
#include "widget_support.h"
#include "window/main_window.h"

namespace brenvo::ui {
namespace {

using brenvo::test::programs;
using brenvo::test::pump_until;
using brenvo::test::SoftwarePage;
using brenvo::test::solid_picture;

namespace colour = brenvo::test::colour;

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

}  // namespace
}  // namespace brenvo::ui
