// The clean page in the program's window offscreen, on window properties the
// tests write: six feature cards in two columns of 140 px rows, tags that
// follow the summaries, and every button firing its own callback once.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QString>
#include <string>
#include <vector>

#include "page_window.h"

namespace brenvo::test {
namespace {

class CleanHub : public PageWindowTest {
protected:
    void SetUp() override {
        PageWindowTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name :
             {"scan_junk", "clean_junk", "scan_registry", "clean_registry", "scan_cdrive", "clean_cdrive",
              "scan_large_files", "open_duplicate_finder", "load_startup_items"})
            installers.push_back(name);
        mw.on_scan_junk(record("scan_junk"));
        mw.on_clean_junk(record("clean_junk"));
        mw.on_scan_registry(record("scan_registry"));
        mw.on_clean_registry(record("clean_registry"));
        mw.on_scan_cdrive(record("scan_cdrive"));
        mw.on_clean_cdrive(record("clean_cdrive"));
        mw.on_scan_large_files(record("scan_large_files"));
        mw.on_open_duplicate_finder(record("open_duplicate_finder"));
        mw.on_load_startup_items(record("load_startup_items"));
    }
    QQuickItem* page() const { return item("clean_page"); }
    QQuickItem* card(const char* name) const { return item(name, page()); }
    static QString text_of(const QQuickItem* it) { return it ? it->property("text").toString() : QString(); }

    std::vector<std::string> installers;
};

const char* const kCards[] = {"junk_card",       "registry_card",  "cdrive_card",
                              "large_file_card", "duplicate_card", "startup_card"};

TEST_F(CleanHub, CardsShareTheWidthInTwoColumnsOfFixedRows) {
    // A window whose page is 1000 px wide: 1000 + 32 + 28 + 12 + 258.
    show_page(2, 1330, 700);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->width(), 1000);
    EXPECT_EQ(page()->height(), 444);
    for (int i = 0; i < 6; ++i) {
        QQuickItem* it = card(kCards[i]);
        ASSERT_NE(it, nullptr) << kCards[i];
        EXPECT_EQ(rect_in(it, page()), QRectF(i % 2 ? 506 : 0, (i / 2) * 152, 494, 140)) << kCards[i];
    }
    // Long texts leave every card at 140 px.
    mw.set_junk_total(std::string(300, '9') + " GB");
    show_page(2, 900, 660);
    EXPECT_EQ(card("junk_card")->height(), 140);
    EXPECT_EQ(page()->height(), 444);
}

// At the smallest window the descriptions would wrap to three lines: they
// stop at two, so no text and no button crosses its 140 px card, and a cut
// description is shown whole under the pointer.
TEST_F(CleanHub, AtTheSmallestWindowEveryTextAndButtonStaysInsideItsCard) {
    for (QSize size : {QSize(900, 660), QSize(1600, 1000)}) {
        show_page(2, size.width(), size.height());
        bool some_cut = false;
        for (const char* name : kCards) {
            QQuickItem* c = card(name);
            ASSERT_NE(c, nullptr) << name;
            for (const char* part : {"title", "description", "tag", "action_button", "secondary_button"}) {
                QQuickItem* it = item(part, c);
                if (!it || !it->isVisible()) continue;
                QRectF r = rect_in(it, c);
                if (it->property("contentHeight").isValid() && it->property("truncated").isValid())
                    r.setHeight(it->property("contentHeight").toReal());
                EXPECT_GE(r.top(), 0) << name << " " << part;
                EXPECT_LE(r.bottom(), 140) << name << " " << part << " at " << size.width();
                EXPECT_LE(r.right(), c->width()) << name << " " << part << " at " << size.width();
            }
            QQuickItem* description = item("description", c);
            if (description->property("truncated").toBool()) {
                some_cut = true;
                QQuickItem* tip = item("full_text_tip_host", description);
                ASSERT_NE(tip, nullptr);
                QTest::mouseMove(window, description->mapToScene(QPointF(20, 6)).toPoint());
                EXPECT_TRUE(pump_until([&] { return tip->property("shown").toBool(); })) << name;
                EXPECT_EQ(description->property("text").toString().size() > 0, true);
            }
        }
        if (size.width() == 900) {
            EXPECT_TRUE(some_cut) << "the smallest window cuts the longest description";
        }
    }
}

// The buttons stand at the card's foot, 18 px above its bottom edge, whatever
// the description's line count: when the tags change from "未扫描" to "2 项"
// a description can take one line instead of two (or, with a longer tag, two
// instead of one), and the buttons stay put, in line with those of the card
// beside them.
TEST_F(CleanHub, ButtonsStayAtTheCardsFootWhenATagChanges) {
    struct Tags {
        const char* junk;
        const char* other;
        const char* startup;
    };
    const Tags states[] = {{"0 B", "未扫描", "未加载"}, {"1.25 GB", "2 项", "2 项"}};
    for (QSize size : {QSize(900, 660), QSize(1000, 700), QSize(1200, 760), QSize(1600, 1000)}) {
        show_page(2, size.width(), size.height());
        std::vector<int> lines[2];
        for (int s = 0; s < 2; ++s) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + states[s].other);
            mw.set_junk_total(states[s].junk);
            mw.set_registry_total(states[s].other);
            mw.set_cdrive_total(states[s].other);
            mw.set_large_file_total(states[s].other);
            mw.set_duplicate_total(states[s].other);
            mw.set_startup_total(states[s].startup);
            settle();
            for (const char* name : kCards) {
                QQuickItem* c = card(name);
                ASSERT_NE(c, nullptr) << name;
                lines[s].push_back(item("description", c)->property("lineCount").toInt());
                for (const char* button : {"action_button", "secondary_button"}) {
                    QQuickItem* b = item(button, c);
                    if (!b) continue;
                    EXPECT_EQ(rect_in(b, c).bottom(), 140 - 18) << name << " " << button;
                }
                const QRectF description = rect_in(item("description", c), c);
                EXPECT_LE(description.top() + item("description", c)->property("contentHeight").toReal(),
                          rect_in(item("button_row", c), c).top())
                    << name << ": the description ends above the buttons";
            }
        }
        // At 1000 px the registry card's description takes one line less
        // with "2 项", at 1200 the junk card's one more with "1.25 GB".
        if (size.width() == 1000 || size.width() == 1200) {
            EXPECT_NE(lines[0], lines[1]) << "a tag change re-wraps a description at " << size.width();
        }
    }
}

TEST_F(CleanHub, CardsShowTheirToolAndFollowTheSummaries) {
    struct Case {
        const char* title;
        int tone;
        const char* action_text;
        bool secondary;
    };
    const Case cases[] = {{"垃圾扫描", 2, "开始扫描", true},  {"注册表清理", 3, "开始扫描", true},
                          {"C 盘瘦身", 0, "开始扫描", true},  {"大文件扫描", 1, "开始扫描", false},
                          {"重复文件", 4, "开始扫描", false}, {"启动项管理", 1, "加载启动项", false}};
    mw.set_junk_total("0 B");
    show_page(2);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kCards[i]);
        QQuickItem* it = card(kCards[i]);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(text_of(item("title", it)), QString::fromUtf8(cases[i].title));
        EXPECT_EQ(it->property("tone").toInt(), cases[i].tone);
        EXPECT_EQ(text_of(item("label", item("action_button", it))), QString::fromUtf8(cases[i].action_text));
        QQuickItem* secondary = item("secondary_button", it);
        EXPECT_EQ(secondary != nullptr, cases[i].secondary);
        if (secondary) {
            EXPECT_EQ(text_of(item("label", secondary)), QStringLiteral("立即清理"));
        }
    }
    EXPECT_EQ(card("startup_card")->property("action_icon").toString(), QStringLiteral("startup"));

    // Before any run: the window's own initial texts, "0 B" as the backend writes it.
    const char* before[] = {"0 B", "未扫描", "未扫描", "未扫描", "未扫描", "未加载"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text_of(item("tag", card(kCards[i]))), QString::fromUtf8(before[i])) << kCards[i];

    mw.set_junk_total("1.25 GB");
    mw.set_registry_total("0 项");
    mw.set_cdrive_total("0 MB");
    mw.set_large_file_total("0 B");
    mw.set_duplicate_total("12.00 MB");
    mw.set_startup_total("9 项");
    settle();
    const char* after[] = {"1.25 GB", "0 项", "0 MB", "0 B", "12.00 MB", "9 项"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text_of(item("tag", card(kCards[i]))), QString::fromUtf8(after[i])) << kCards[i];
}

TEST_F(CleanHub, EveryButtonFiresItsOwnCallbackOnce) {
    show_page(2);
    struct Press {
        const char* card;
        const char* button;
    };
    const Press presses[] = {{"junk_card", "action_button"},       {"junk_card", "secondary_button"},
                             {"registry_card", "action_button"},   {"registry_card", "secondary_button"},
                             {"cdrive_card", "action_button"},     {"cdrive_card", "secondary_button"},
                             {"large_file_card", "action_button"}, {"duplicate_card", "action_button"},
                             {"startup_card", "action_button"}};
    for (const Press& p : presses) {
        click(item(p.button, card(p.card)));
        ASSERT_NE(page(), nullptr) << "the page changes nothing itself";
    }
    EXPECT_EQ(calls, installers);

    // No debounce: a second press fires again.
    calls.clear();
    click(item("action_button", card("registry_card")));
    click(item("action_button", card("registry_card")));
    EXPECT_EQ(calls, (std::vector<std::string>{"scan_registry", "scan_registry"}));
}

}  // namespace
}  // namespace brenvo::test
