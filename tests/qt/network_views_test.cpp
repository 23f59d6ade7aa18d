// The network home, information and diagnosis views offscreen: the four tool
// cards and what they fire, the information view loading and loaded with
// its copy buttons (a copied value reaches the window unchanged), and the
// diagnosis rows in each state with their spinner and repair button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network_view_support.h"

namespace brenvo::ui {
namespace {

using test::NetworkViewTest;

class HomeView : public NetworkViewTest {
protected:
    void SetUp() override {
        NetworkViewTest::SetUp();
        mw.on_open_network_tool([this](int tool) { calls.push_back("open " + std::to_string(tool)); });
        show(
            "Item { anchors.fill: parent; NetworkHomeView { objectName: 'home'; width: parent.width } } Item",
            700, 700);
    }
};

TEST_F(HomeView, FourFixedCardsEachOpeningItsTool) {
    struct Card {
        const char* title;
        const char* icon;
        int tone;
        double y, height;
    };
    const Card cards[] = {{"网络信息", "info", 1, 0, 116},
                          {"网络诊断", "globe", 2, 128, 108},
                          {"dns优选", "server", 0, 248, 108},
                          {"网速测试", "spark", 1, 368, 108}};
    QQuickItem* home = item("home");
    EXPECT_EQ(home->height(), 476);
    EXPECT_EQ(home->width(), 700);
    for (int i = 0; i < 4; ++i) {
        QQuickItem* card = item(("network_tool_card_" + std::to_string(i)).c_str());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->property("title").toString(), QString::fromUtf8(cards[i].title));
        EXPECT_EQ(card->property("icon").toString(), cards[i].icon);
        EXPECT_EQ(card->property("tone").toInt(), cards[i].tone);
        EXPECT_EQ(card->y(), cards[i].y);
        EXPECT_EQ(card->height(), cards[i].height);
        EXPECT_EQ(card->width(), home->width());
        calls.clear();
        test::click_centre(view->window(), card);
        EXPECT_EQ(calls, std::vector<std::string>{"open " + std::to_string(i)});
    }
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        settle();
        keep_picture(dark ? "network_home_dark" : "network_home_light");
    }
}

class InfoView : public NetworkViewTest {
protected:
    void SetUp() override {
        NetworkViewTest::SetUp();
        mw.on_copy_text([this](const std::string& label, const std::string& value) {
            calls.push_back("copy " + label + "=" + value);
        });
        mw.on_refresh_network_info([this] { calls.push_back("refresh"); });
        fill();
        show("NetworkInfoView", 900, 640);
    }
    void fill() {
        mw.set_net_info_status("互联网可达");
        mw.set_network_info_tone(1);
        mw.set_net_info_summary("以太网 已连接，网关 192.168.1.1 可达");
        mw.set_net_info_refreshed_at("2026-12-15 12:00:00");
        mw.set_net_info_internal_ip("192.168.1.20");
        mw.set_net_info_ipv4("未获取");
        mw.set_net_info_ipv6("未获取");
        mw.set_net_info_gateway("192.168.1.1");
        mw.set_net_info_adapter_name("以太网");
        mw.set_net_info_adapter_type("有线");
        mw.set_net_info_link_speed("1 Gbps");
        mw.set_net_info_dns_servers("192.168.1.1");
        mw.set_net_info_profile("家庭网络");
        mw.set_net_info_mac_address("00-11-22-33-44-55");
        mw.set_net_info_wifi("未连接无线网络");
    }
    QQuickItem* copy_button(const char* field) { return test::find_item(item(field), "copy_button"); }
};

TEST_F(InfoView, EachCardShowsItsOwnProperty) {
    auto field = [this](const char* name) {
        return [this, name] { return text_of(inside(item(name), "value")); };
    };
    auto named = [this](const char* name) { return [this, name] { return text(name); }; };
    test::expect_each_card_shows_its_own(
        {
            {"状态", write(&ui::MainWindow::set_net_info_status), named("status_tag")},
            {"概况", write(&ui::MainWindow::set_net_info_summary), named("overview_summary")},
            {"刷新时间", write(&ui::MainWindow::set_net_info_refreshed_at), named("overview_refreshed_at")},
            {"内网地址", write(&ui::MainWindow::set_net_info_internal_ip), field("field_internal_ip")},
            {"IPv4", write(&ui::MainWindow::set_net_info_ipv4), field("field_ipv4")},
            {"IPv6", write(&ui::MainWindow::set_net_info_ipv6), field("field_ipv6")},
            {"网关", write(&ui::MainWindow::set_net_info_gateway), field("field_gateway")},
            {"网卡", write(&ui::MainWindow::set_net_info_adapter_name), field("field_adapter_name")},
            {"类型", write(&ui::MainWindow::set_net_info_adapter_type), field("field_adapter_type")},
            {"速率", write(&ui::MainWindow::set_net_info_link_speed), field("field_link_speed")},
            {"DNS", write(&ui::MainWindow::set_net_info_dns_servers), field("field_dns_servers")},
            {"配置", write(&ui::MainWindow::set_net_info_profile), field("field_profile")},
            {"MAC", write(&ui::MainWindow::set_net_info_mac_address), field("field_mac_address")},
            {"无线", write(&ui::MainWindow::set_net_info_wifi), field("field_wifi")},
        },
        [this] { settle(); });
}

TEST_F(InfoView, LoadingSwapsTheOverviewForThePanel) {
    const double grid_loaded = box(item("section_grid")).top();
    EXPECT_EQ(text("refresh_button"), "刷新信息");
    EXPECT_TRUE(item("refresh_button")->isEnabled());
    EXPECT_EQ(text("status_tag"), "互联网可达");
    EXPECT_EQ(item("status_tag")->property("tone").toInt(), 1);
    EXPECT_EQ(item("overview_card")->height(), 78);
    EXPECT_TRUE(exists("network_overview_card"));
    EXPECT_FALSE(exists("network_info_loading_panel"));
    keep_picture("network_info_light");

    mw.set_network_info_loading(true);
    mw.set_spinner_frame(-5);
    settle();
    EXPECT_EQ(text("refresh_button"), "读取中...");
    EXPECT_FALSE(item("refresh_button")->isEnabled());
    EXPECT_EQ(text("status_tag"), "读取中");
    EXPECT_EQ(item("status_tag")->property("tone").toInt(), 2);
    EXPECT_EQ(item("overview_card")->height(), 132);
    EXPECT_FALSE(exists("network_overview_card"));
    QQuickItem* panel = item("network_info_loading_panel");
    QQuickItem* ring = item("loading_ring");
    EXPECT_EQ(box(ring).size(), QSizeF(52, 52));
    EXPECT_EQ(box(ring).top() - box(panel).top(), 15);
    EXPECT_NEAR(box(ring).center().x(), box(panel).center().x(), 0.5);
    EXPECT_TRUE(ring->property("indeterminate").toBool());
    EXPECT_EQ(colour_of(ring), theme("accent"));
    // A negative frame still lands on one of the 18 steps.
    EXPECT_EQ(ring->property("turn_step").toInt(), 13);
    EXPECT_EQ(box(item("loading_title")).top() - box(panel).top(), 72);
    EXPECT_EQ(box(item("loading_hint")).top() - box(panel).top(), 94);
    EXPECT_EQ(box(item("section_grid")).top() - grid_loaded, 54);
    // The rows keep their values while a read runs.
    EXPECT_EQ(inside(item("field_gateway"), "value")->property("text").toString(), "192.168.1.1");
    test::click_centre(view->window(), item("refresh_button"));
    EXPECT_TRUE(calls.empty());
    keep_picture("network_info_loading_light");
    test::set_dark_theme(true);
    settle();
    EXPECT_EQ(colour_of(item("loading_title")), theme("text"));
    keep_picture("network_info_loading_dark");
    mw.set_network_info_loading(false);
    settle();
    keep_picture("network_info_dark");
}

TEST_F(InfoView, CopyButtonsAreOffOnlyForTheirOwnPlaceholders) {
    struct Case {
        const char* field;
        const char* value;
        bool enabled;
    };
    const Case cases[] = {
        {"field_internal_ip", "未分配", false},
        {"field_internal_ip", "未检测到", false},
        {"field_internal_ip", " 未分配", true},
        {"field_internal_ip", "", true},
        {"field_ipv4", "未分配", true},
        {"field_ipv4", "未获取", false},
        {"field_ipv6", "未获取", false},
        {"field_ipv6", "未获取 (超时)", true},
        {"field_gateway", "未配置", false},
        {"field_gateway", "未获取", true},
        {"field_dns_servers", "自动获取或未检测到", false},
        {"field_dns_servers", "未检测到", false},
        {"field_mac_address", "未检测到", false},
        {"field_mac_address", "未配置", true},
    };
    for (const Case& c : cases) {
        const std::string v = c.value;
        const std::string f = c.field;
        if (f == "field_internal_ip") mw.set_net_info_internal_ip(v);
        if (f == "field_ipv4") mw.set_net_info_ipv4(v);
        if (f == "field_ipv6") mw.set_net_info_ipv6(v);
        if (f == "field_gateway") mw.set_net_info_gateway(v);
        if (f == "field_dns_servers") mw.set_net_info_dns_servers(v);
        if (f == "field_mac_address") mw.set_net_info_mac_address(v);
        settle();
        QQuickItem* button = copy_button(c.field);
        ASSERT_NE(button, nullptr) << c.field;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.field << " = " << c.value;
    }
    for (const char* plain :
         {"field_adapter_name", "field_adapter_type", "field_link_speed", "field_profile", "field_wifi"})
        EXPECT_EQ(copy_button(plain), nullptr) << plain;
}

TEST_F(InfoView, ACopiedValueArrivesUnchangedAndNothingElseRuns) {
    const std::string odd = "Anna\u2019s $(rm -rf ~) `x` \"q\" 192.168.1.1";
    mw.set_net_info_dns_servers(odd);
    mw.set_net_info_gateway(odd);
    settle();
    EXPECT_EQ(inside(item("field_dns_servers"), "value")->property("text").toString(),
              QString::fromStdString(odd));
    test::click_centre(view->window(), copy_button("field_dns_servers"));
    test::click_centre(view->window(), copy_button("field_gateway"));
    test::click_centre(view->window(), copy_button("field_mac_address"));
    test::click_centre(view->window(), copy_button("field_internal_ip"));
    test::click_centre(view->window(), copy_button("field_ipv4"));  // "未获取": off
    EXPECT_EQ(calls,
              (std::vector<std::string>{"copy DNS 服务器=" + odd, "copy 默认网关=" + odd,
                                        "copy MAC 地址=00-11-22-33-44-55", "copy 内网 IP=192.168.1.20"}));
    EXPECT_FALSE(mw.get_network_info_loading());
}

rows::DiagnosisEntry diagnosis_item(int state, bool can_repair = false) {
    static const char* const words[] = {"待检测", "检测中", "正常", "异常", "修复中", "已修复"};
    rows::DiagnosisEntry e;
    e.id = "dns";
    e.name = "DNS 解析";
    e.description = "检查域名能否解析";
    e.icon = "shield";
    e.repair_label = "清理 DNS";
    e.detail = "细节";
    e.state = state;
    e.level = 0;
    e.can_repair = can_repair;
    e.status_text = words[state];
    return e;
}

class DiagnosisView : public NetworkViewTest {
protected:
    void SetUp() override {
        NetworkViewTest::SetUp();
        mw.on_repair_diagnosis_item([this](int row) { calls.push_back("repair " + std::to_string(row)); });
        mw.on_diagnose_network([this] { calls.push_back("diagnose"); });
        mw.on_repair_network([this] { calls.push_back("repair all"); });
        show("NetworkDiagnosisView", 900, 700);
    }
    QQuickItem* row(int i) { return item(("diagnosis_row_" + std::to_string(i)).c_str()); }
};

TEST_F(DiagnosisView, RowShowsEachStateAsTheBackendWroteIt) {
    struct Case {
        int state;
        bool can_repair;
        const char* background;  // nullptr: transparent
        const char* detail;
        int tag_tone, tile;
        const char* mark;
        const char* button;
        bool danger;
    };
    const Case cases[] = {
        {0, false, nullptr, "text_secondary", 4, 0, "pending_dot", "清理 DNS", false},
        {1, false, nullptr, "text_secondary", 2, 0, "busy_mark", "清理 DNS", false},
        {2, false, "success_soft", "success", 1, 1, "check_mark", "清理 DNS", false},
        {3, true, "danger_soft", "danger", 3, 3, "cross_mark", "清理 DNS", true},
        {3, false, "danger_soft", "danger", 3, 3, "cross_mark", "清理 DNS", true},
        {4, false, nullptr, "text_secondary", 2, 0, "busy_mark", "修复中...", false},
        {5, false, "success_soft", "success", 1, 1, "check_mark", "清理 DNS", false},
    };
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (const Case& c : cases) {
            mw.set_diagnosis_rows({diagnosis_item(c.state, c.can_repair)});
            settle();
            QQuickItem* r = row(0);
            ASSERT_NE(r, nullptr);
            const std::string what = "state " + std::to_string(c.state);
            const QColor bg = colour_of(inside(r, "row_background"));
            if (c.background)
                EXPECT_EQ(bg, theme(c.background)) << what;
            else
                EXPECT_EQ(bg.alpha(), 0) << what;
            EXPECT_EQ(colour_of(inside(r, "item_detail")), theme(c.detail)) << what;
            EXPECT_EQ(inside(r, "result_tag")->property("tone").toInt(), c.tag_tone) << what;
            EXPECT_EQ(text_of(inside(r, "result_tag")),
                      QString::fromStdString(diagnosis_item(c.state).status_text));
            EXPECT_EQ(inside(r, "item_tile")->property("tone").toInt(), c.tile) << what;
            QQuickItem* mark = inside(r, c.mark);
            EXPECT_TRUE(mark && mark->property("active").toBool()) << what;
            QQuickItem* button = inside(r, "repair_button");
            EXPECT_EQ(text_of(button), QString::fromUtf8(c.button)) << what;
            EXPECT_EQ(button->property("danger").toBool(), c.danger) << what;
            EXPECT_EQ(button->isEnabled(), c.can_repair) << what;
            EXPECT_EQ(r->height(), 96) << what;
        }
    }
}

TEST_F(DiagnosisView, HeadingsStandOverTheirRowColumns) {
    mw.set_diagnosis_rows({diagnosis_item(2), diagnosis_item(3, true)});
    const char* cells[] = {"status_cell", "icon_cell", "text_cell", "result_cell", "action_cell"};
    for (int width : {760, 900, 1300}) {
        view->window()->resize(width, 700);
        settle();
        for (int i = 0; i < 5; ++i) {
            const QRectF head = box(item(("diagnosis_head_" + std::to_string(i)).c_str()));
            const QRectF cell = box(inside(row(1), cells[i]));
            EXPECT_NEAR(head.left(), cell.left(), 0.5) << "width " << width << " column " << i;
            EXPECT_NEAR(head.width(), cell.width(), 0.5) << "width " << width << " column " << i;
        }
    }
}

TEST_F(DiagnosisView, TheBusyMarkTurnsWithTheWindowsSpinner) {
    mw.set_diagnosis_rows({diagnosis_item(1), diagnosis_item(4)});
    for (int frame : {0, 3, 17}) {
        mw.set_spinner_frame(frame);
        settle();
        for (int i = 0; i < 2; ++i) {
            QQuickItem* mark = inside(row(i), "status_mark");
            EXPECT_EQ(mark->property("step").toInt(), frame);
            QQuickItem* busy = inside(row(i), "busy_mark");
            QQuickItem* dots =
                busy ? qobject_cast<QQuickItem*>(busy->property("item").value<QObject*>()) : nullptr;
            ASSERT_NE(dots, nullptr);
            EXPECT_EQ(dots->property("lit").toInt(), frame % 8);
        }
    }
}

TEST_F(DiagnosisView, RepairGoesToTheWindowWithTheRowsIndex) {
    mw.set_diagnosis_rows(
        {diagnosis_item(2), diagnosis_item(3, false), diagnosis_item(3, true), diagnosis_item(4)});
    settle();
    for (int i = 0; i < 4; ++i) test::click_centre(view->window(), inside(row(i), "repair_button"));
    EXPECT_EQ(calls, std::vector<std::string>{"repair 2"});
}

TEST_F(DiagnosisView, ButtonsAndTagFollowTheBackend) {
    struct Case {
        const char* what;
        bool running, repairing;
        int abnormal;
        bool can_repair;
        const char* diagnose;
        bool diagnose_enabled;
        int tone;
        const char* repair_all;
        bool danger;
    };
    const Case cases[] = {
        {"before", false, false, 0, false, "开始诊断", true, 1, "一键修复", false},
        {"running", true, false, 0, false, "诊断中...", false, 2, "一键修复", false},
        {"abnormal", false, false, 2, true, "开始诊断", true, 3, "一键修复", true},
        {"abnormal, no repair", false, false, 1, false, "开始诊断", true, 3, "一键修复", true},
        {"repairing", false, true, 1, false, "开始诊断", false, 2, "修复中...", true},
    };
    mw.set_diagnosis_status_text("已诊断 6 项，发现 2 项异常");
    for (const Case& c : cases) {
        mw.set_network_diagnosing(c.running);
        mw.set_network_repairing(c.repairing);
        mw.set_diagnosis_abnormal_count(c.abnormal);
        mw.set_diagnosis_can_repair(c.can_repair);
        settle();
        calls.clear();
        EXPECT_EQ(text("diagnose_button"), QString::fromUtf8(c.diagnose)) << c.what;
        EXPECT_EQ(item("diagnose_button")->isEnabled(), c.diagnose_enabled) << c.what;
        EXPECT_EQ(item("summary_tag")->property("tone").toInt(), c.tone) << c.what;
        EXPECT_EQ(text("summary_tag"), "已诊断 6 项，发现 2 项异常") << c.what;
        EXPECT_EQ(text("repair_all_button"), QString::fromUtf8(c.repair_all)) << c.what;
        EXPECT_EQ(item("repair_all_button")->property("danger").toBool(), c.danger) << c.what;
        EXPECT_EQ(item("repair_all_button")->isEnabled(), c.can_repair) << c.what;
        test::click_centre(view->window(), item("diagnose_button"));
        test::click_centre(view->window(), item("repair_all_button"));
        std::vector<std::string> want;
        if (c.diagnose_enabled) want.push_back("diagnose");
        if (c.can_repair) want.push_back("repair all");
        EXPECT_EQ(calls, want) << c.what;
    }
    // The footer button keeps its place at the card's right edge.
    const QRectF card = box(item("diagnosis_card"));
    const QRectF repair = box(item("repair_all_button"));
    EXPECT_EQ(card.right() - repair.right(), 12);
    EXPECT_EQ(repair.size(), QSizeF(118, 40));
}

TEST_F(DiagnosisView, Pictures) {
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        std::vector<rows::DiagnosisEntry> rows;
        for (int s : {2, 3, 1, 0, 4, 5}) rows.push_back(diagnosis_item(s, s == 3));
        rows[1].detail = "DNS 查询超时：127.0.0.1 无响应";
        mw.set_diagnosis_rows(rows);
        mw.set_diagnosis_status_text("已诊断 6 项，发现 1 项异常");
        mw.set_diagnosis_abnormal_count(1);
        settle();
        EXPECT_EQ(colour_of(item("diagnosis_card")), theme("surface"));
        keep_picture(dark ? "network_diagnosis_dark" : "network_diagnosis_light");
    }
}

}  // namespace
}  // namespace brenvo::ui
