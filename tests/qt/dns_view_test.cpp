// The DNS optimiser offscreen: a resolver row in each state, its apply button
// and the fastest badge, the view's buttons and tag by the two run flags, and
// the two server fields that tell the backend of each edit a person makes
// but not of a write from the backend.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "network_view_support.h"

namespace brenvo::ui {
namespace {

using test::NetworkViewTest;

rows::DnsResolverRow resolver(int state, bool can_apply = false, bool fastest = false) {
    rows::DnsResolverRow r;
    r.name = "阿里公共 DNS";
    r.primary = "223.5.5.5";
    r.secondary = "223.6.6.6";
    r.icon = "server";
    r.accent = 2;
    r.state = state;
    r.can_apply = can_apply;
    r.fastest = fastest;
    r.status_text = state == 0   ? "待测速"
                    : state == 1 ? "测速中"
                    : state == 2 ? "正常"
                    : state == 3 ? "失败"
                                 : "已应用";
    r.hint = "详情";
    r.latency_text = state == 2 ? "18 ms" : "--";
    return r;
}

class DnsView : public NetworkViewTest {
protected:
    void SetUp() override {
        NetworkViewTest::SetUp();
        mw.on_apply_dns_row([this](int row) { calls.push_back("apply_dns_row " + std::to_string(row)); });
        mw.on_test_all_dns([this] { calls.push_back("test_all_dns"); });
        mw.on_apply_fastest_dns([this] { calls.push_back("apply_fastest_dns"); });
        mw.on_apply_dns_settings([this] { calls.push_back("apply_dns_settings"); });
        mw.on_dns_preset_changed([this] {
            calls.push_back("dns_preset_changed " + mw.get_dns_custom_primary() + "|" +
                            mw.get_dns_custom_secondary());
        });
        mw.set_dns_preset_names({"自动获取", "Cloudflare 1.1.1.1", "Google 8.8.8.8", "Quad9 9.9.9.9",
                                 "阿里 223.5.5.5", "腾讯 119.29.29.29", "自定义"});
        show("DnsOptimizerView", 900, 860);
    }
    QQuickItem* row(int i) { return item(("dns_row_" + std::to_string(i)).c_str()); }
};

TEST_F(DnsView, RowColoursTileAndButtonFollowTheState) {
    struct Case {
        int state;
        bool can_apply;
        const char* latency;
        const char* status;
        const char* detail;
        int tile;
    };
    const Case cases[] = {
        {0, false, "text", "text_faint", "text_secondary", 2},
        {1, false, "text", "warning", "text_secondary", 2},
        {2, true, "success", "success", "success", 2},
        {3, false, "danger", "danger", "danger", 3},
        {5, false, "text", "text_faint", "text_secondary", 2},
    };
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (const Case& c : cases) {
            mw.set_dns_rows({resolver(c.state, c.can_apply)});
            settle();
            QQuickItem* r = row(0);
            ASSERT_NE(r, nullptr);
            const std::string what = "state " + std::to_string(c.state);
            EXPECT_EQ(colour_of(inside(r, "resolver_latency")), theme(c.latency)) << what;
            EXPECT_EQ(colour_of(inside(r, "resolver_status")), theme(c.status)) << what;
            EXPECT_EQ(colour_of(inside(r, "resolver_detail")), theme(c.detail)) << what;
            EXPECT_EQ(inside(r, "resolver_tile")->property("tone").toInt(), c.tile) << what;
            EXPECT_EQ(inside(r, "apply_button")->isEnabled(), c.can_apply) << what;
            EXPECT_EQ(text_of(inside(r, "resolver_status")),
                      QString::fromStdString(resolver(c.state).status_text));
            EXPECT_EQ(text_of(inside(r, "resolver_addresses")), "223.5.5.5 / 223.6.6.6") << what;
            EXPECT_EQ(r->height(), 92) << what;
        }
    }
}

TEST_F(DnsView, HeadingsStandOverTheirRowColumns) {
    mw.set_dns_rows({resolver(2, true), resolver(3)});
    const char* cells[] = {"icon_cell", "info_cell", "result_cell", "action_cell"};
    for (int width : {760, 900, 1300}) {
        view->window()->resize(width, 860);
        settle();
        for (int i = 0; i < 4; ++i) {
            const QRectF head = box(item(("dns_head_" + std::to_string(i)).c_str()));
            const QRectF cell = box(inside(row(1), cells[i]));
            EXPECT_NEAR(head.left(), cell.left(), 0.5) << "width " << width << " column " << i;
            EXPECT_NEAR(head.width(), cell.width(), 0.5) << "width " << width << " column " << i;
        }
    }
}

// A refused or failed probe's detail (and a long name or address pair) is
// cut at its cell; under the pointer the whole text shows, as the details
// card does. A text that fits asks for nothing.
TEST_F(DnsView, ACutTextShowsWholeUnderThePointer) {
    auto refused = resolver(3);
    const std::string tail(160, 'x');
    refused.hint =
        "www.baidu.com：本构建不向本机以外的地址发送 UDP 数据，所以向 223.5.5.5 的查询未被送出；"
        "请在测试中使用 127.0.0.1 上的应答程序 " +
        tail;
    refused.name = "阿里公共 DNS（华东、华南、华北与西南的多个节点，任播地址自动选择最近的一个）" + tail;
    refused.secondary =
        "2400:3200:baba:0000:0000:0000:0000:0001 / 2400:3200:0000:0000:0000:0000:0000:0001" + tail;
    mw.set_dns_rows({resolver(2, true), refused});
    for (int width : {900, 1600}) {
        SCOPED_TRACE(width);
        view->window()->resize(width, 860);
        settle();
        for (const char* part : {"resolver_detail", "resolver_name", "resolver_addresses"}) {
            SCOPED_TRACE(part);
            QQuickItem* cut = inside(row(1), part);
            QQuickItem* whole = inside(row(0), part);
            ASSERT_NE(cut, nullptr);
            ASSERT_NE(whole, nullptr);
            EXPECT_TRUE(cut->property("truncated").toBool());
            EXPECT_FALSE(whole->property("truncated").toBool());
            QQuickItem* tip = test::find_item(cut, QStringLiteral("full_text_tip_host"));
            QQuickItem* none = test::find_item(whole, QStringLiteral("full_text_tip_host"));
            ASSERT_NE(tip, nullptr);
            ASSERT_NE(none, nullptr);
            QObject* popup = tip->findChild<QObject*>(QStringLiteral("full_text_tip"));
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->property("text").toString(), cut->property("text").toString())
                << "the tip holds the whole text";
            QTest::mouseMove(view->window(), cut->mapToScene(QPointF(20, 6)).toPoint());
            EXPECT_TRUE(test::pump_until([&] { return tip->property("shown").toBool(); }));
            QTest::mouseMove(view->window(), whole->mapToScene(QPointF(10, 6)).toPoint());
            EXPECT_TRUE(test::pump_until([&] { return !tip->property("shown").toBool(); }));
            EXPECT_FALSE(none->property("shown").toBool());
        }
    }
}

TEST_F(DnsView, ApplyFiresWithTheRowsIndexOnlyWhileEnabled) {
    mw.set_dns_rows({resolver(3), resolver(2, true), resolver(1), resolver(2, false)});
    settle();
    for (int i = 0; i < 4; ++i) test::click_centre(view->window(), inside(row(i), "apply_button"));
    EXPECT_EQ(calls, std::vector<std::string>{"apply_dns_row 1"});
}

TEST_F(DnsView, OnlyTheFastestRowHasTheBadgeAndTheGreenBand) {
    auto slow = resolver(2, true);
    slow.name = std::string(200, 'n');
    slow.secondary.clear();
    mw.set_dns_rows({resolver(2, true), slow});
    settle();
    EXPECT_FALSE(test::find_item(row(0), "fastest_badge"));
    EXPECT_EQ(colour_of(inside(row(0), "row_band")).alpha(), 0);

    auto fast = slow;
    fast.fastest = true;
    mw.set_dns_rows({resolver(2, true), fast});
    settle();
    QQuickItem* badge = inside(row(1), "fastest_badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(text_of(badge), "最快");
    EXPECT_EQ(badge->property("tone").toInt(), 1);
    EXPECT_EQ(badge->height(), 32);
    // A long name is cut before the badge, which keeps its whole width.
    EXPECT_EQ(badge->width(), badge->implicitWidth());
    QQuickItem* name = inside(row(1), "resolver_name");
    EXPECT_TRUE(name->property("truncated").toBool());
    EXPECT_LE(box(name).right(), box(badge).left() - 8 + 0.5);
    EXPECT_EQ(colour_of(inside(row(1), "row_band")), theme("success_soft"));
    EXPECT_EQ(inside(row(1), "resolver_tile")->property("tone").toInt(), 1);
    EXPECT_EQ(text_of(inside(row(1), "resolver_addresses")), "223.5.5.5 / ");
    EXPECT_FALSE(test::find_item(row(0), "fastest_badge"));
}

TEST_F(DnsView, ButtonsAndTagFollowTheRunFlags) {
    struct Case {
        bool testing, applying, can_fastest;
        const char* test_button;
        bool test_enabled;
        const char* tag;
        int tone;
        const char* fastest_button;
        const char* manual_button;
        bool manual_enabled;
    };
    const Case cases[] = {
        {false, false, true, "批量测速", true, "已测试 10 组，8 组可用", 0, "应用最快 DNS", "应用", true},
        {false, false, false, "批量测速", true, "已测试 10 组，8 组可用", 0, "应用最快 DNS", "应用", true},
        {true, false, false, "测速中...", false, "测速中", 2, "应用最快 DNS", "应用", false},
        {false, true, false, "批量测速", false, "写入中", 2, "应用中...", "应用中...", false},
        {true, true, false, "测速中...", false, "测速中", 2, "应用中...", "应用中...", false},
    };
    mw.set_dns_test_summary("已测试 10 组，8 组可用");
    for (const Case& c : cases) {
        mw.set_dns_testing(c.testing);
        mw.set_dns_applying(c.applying);
        mw.set_dns_can_apply_fastest(c.can_fastest);
        settle();
        EXPECT_EQ(text("test_all_button"), QString::fromUtf8(c.test_button));
        EXPECT_EQ(item("test_all_button")->isEnabled(), c.test_enabled);
        EXPECT_EQ(text("dns_status_tag"), QString::fromUtf8(c.tag));
        EXPECT_EQ(item("dns_status_tag")->property("tone").toInt(), c.tone);
        EXPECT_EQ(text("apply_fastest_button"), QString::fromUtf8(c.fastest_button));
        EXPECT_EQ(item("apply_fastest_button")->isEnabled(), c.can_fastest);
        EXPECT_EQ(text("apply_manual_button"), QString::fromUtf8(c.manual_button));
        EXPECT_EQ(item("apply_manual_button")->isEnabled(), c.manual_enabled);
        EXPECT_TRUE(item("preset_box")->isEnabled());
        EXPECT_TRUE(item("primary_field")->isEnabled());
        for (const char* button : {"test_all_button", "apply_fastest_button", "apply_manual_button"})
            test::click_centre(view->window(), item(button));
    }
    // Only the idle states' clicks reached the window.
    EXPECT_EQ(calls, (std::vector<std::string>{"test_all_dns", "apply_fastest_dns", "apply_dns_settings",
                                               "test_all_dns", "apply_dns_settings"}));
}

TEST_F(DnsView, EachEditTellsTheBackendAndABackendWriteDoesNot) {
    QQuickItem* primary = item("primary_field");
    test::click_centre(view->window(), primary);
    QTest::keyClick(view->window(), Qt::Key_1);
    QTest::keyClick(view->window(), Qt::Key_Period);
    // The new text is in the window before the callback runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"dns_preset_changed 1|", "dns_preset_changed 1.|"}));
    calls.clear();

    mw.set_dns_custom_primary("9.9.9.9");
    mw.set_dns_custom_secondary("149.112.112.112");
    settle();
    EXPECT_EQ(text_of(primary), "9.9.9.9");
    EXPECT_EQ(text("secondary_field"), "149.112.112.112");
    EXPECT_TRUE(calls.empty());

    test::click_centre(view->window(), item("secondary_field"));
    QTest::keyClick(view->window(), Qt::Key_Backspace);
    EXPECT_EQ(calls, std::vector<std::string>{"dns_preset_changed 9.9.9.9|149.112.112.11"});
}

TEST_F(DnsView, PresetBoxWritesTheIndexOnlyWhenItChanges) {
    mw.set_dns_preset_index(2);
    settle();
    QQuickItem* box_item = item("preset_box");
    EXPECT_EQ(box_item->property("currentIndex").toInt(), 2);
    EXPECT_EQ(box_item->property("displayText").toString(), "Google 8.8.8.8");
    int written = 0;
    QObject::connect(&adapter, &MainWindowAdapter::dns_preset_indexChanged, [&] { ++written; });
    QMetaObject::invokeMethod(box_item, "activated", Q_ARG(int, 2));
    EXPECT_EQ(written, 0);
    QMetaObject::invokeMethod(box_item, "activated", Q_ARG(int, 6));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(mw.get_dns_preset_index(), 6);
}

TEST_F(DnsView, EmptyTableAndPictures) {
    settle();
    EXPECT_FALSE(exists("dns_row_0"));
    EXPECT_GE(item("dns_list")->height(), 50);
    EXPECT_GE(item("dns_benchmark_list")->height(), 420);
    EXPECT_EQ(item("recommended_card")->height(), 116);
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        std::vector<rows::DnsResolverRow> rows = {resolver(2, true, true), resolver(2, true), resolver(3),
                                                  resolver(1), resolver(0)};
        rows[1].name = "腾讯 DNSPod";
        rows[1].latency_text = "31 ms";
        rows[2].name = "百度公共 DNS";
        rows[2].hint = "DNS 查询无响应";
        mw.set_dns_rows(rows);
        mw.set_dns_test_status("阿里公共 DNS");
        mw.set_dns_recommendation("223.5.5.5 / 223.6.6.6");
        mw.set_dns_fastest_latency("18 ms");
        mw.set_dns_current_servers("以太网：自动获取");
        settle();
        EXPECT_EQ(colour_of(item("recommended_card")), theme("accent_soft"));
        keep_picture(dark ? "dns_view_dark" : "dns_view_light");
    }
}

}  // namespace
}  // namespace brenvo::ui
