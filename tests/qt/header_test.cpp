// The header row above the pages, offscreen in the whole window: the title
// and the subtitle of every page, cleanup tool and network view, the tool and
// view tags, the network task ring, the busy tag, and the back, toolbar and
// refresh buttons with the callbacks they fire. The back button is also run
// against the backend's own handlers, and the header is rendered in both
// themes for people to look at ($BRENVO_SHOTS_DIR).
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/frame/navigation.h"
#include "core/settings_records.h"
#include "fakes/backend_fixture.h"
#include "qml_support.h"
#include "theme/theme.h"
#include "widget_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

using brenvo::test::pump_until;
using brenvo::test::WarningCollector;
namespace colour = brenvo::test::colour;

// The window loaded over a given port, with helpers to find and click the
// header's parts.
class WindowUnderTest {
public:
    explicit WindowUnderTest(MainWindow& port) : adapter_(port) {
        MainWindowAdapter::set_instance(&adapter_);
        engine_ = std::make_unique<QQmlApplicationEngine>();
        window_ = test::load_main_window(*engine_);
    }
    ~WindowUnderTest() {
        engine_.reset();
        test::set_dark_theme(false);
        MainWindowAdapter::set_instance(nullptr);
    }
    QQuickWindow* window() const { return window_; }

    // Lets loaders, bindings and layouts catch up, as the next frame would.
    void settle() const {
        pump_until([] { return false; }, 20);
        window_->contentItem()->polish();
        QCoreApplication::processEvents();
    }
    QQuickItem* find(const char* name) const {
        return test::find_item(window_->contentItem(), QString::fromLatin1(name));
    }
    QQuickItem* item(const char* name) const {
        QQuickItem* it = find(name);
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    QString text(const char* name) const {
        QQuickItem* it = find(name);
        return it ? it->property("text").toString() : QStringLiteral("(absent)");
    }
    void click(const char* name) const {
        QQuickItem* it = item(name);
        if (it) test::click_centre(window_, it);
    }
    // An item's box relative to the header row.
    QRectF in_row(const QQuickItem* it) const {
        return it ? test::rect_in(it, find("header_row")) : QRectF();
    }

private:
    MainWindowAdapter adapter_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
};

class Header : public ::testing::Test {
protected:
    void SetUp() override {
        mw.set_nav_items({{"overview", "总览", "系统状态", 0, true}});
        mw.set_current_page_title("页面标题");
        mw.set_current_page_subtitle("页面说明");
        using Installer = void (MainWindow::*)(std::function<void()>);
        const std::pair<const char*, Installer> recorded[] = {
            {"back_to_clean_home", &MainWindow::on_back_to_clean_home},
            {"back_to_network_home", &MainWindow::on_back_to_network_home},
            {"scan_junk", &MainWindow::on_scan_junk},
            {"scan_registry", &MainWindow::on_scan_registry},
            {"scan_cdrive", &MainWindow::on_scan_cdrive},
            {"scan_large_files", &MainWindow::on_scan_large_files},
            {"open_duplicate_finder", &MainWindow::on_open_duplicate_finder},
            {"load_startup_items", &MainWindow::on_load_startup_items},
            {"refresh_system_status", &MainWindow::on_refresh_system_status},
        };
        // Each handler notes its callback's name.
        for (auto [name, install] : recorded) (mw.*install)([this, name] { calls.push_back(name); });
        ui = std::make_unique<WindowUnderTest>(mw);
        ASSERT_NE(ui->window(), nullptr);
    }
    void TearDown() override {
        ui.reset();
        const QStringList seen = warnings.warnings();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }

    void place(int page, int tool, int view, bool scope_shown = true) {
        mw.set_current_page(page);
        mw.set_cleanup_tool_index(tool);
        mw.set_network_view_index(view);
        mw.set_duplicate_scope_shown(scope_shown);
        ui->settle();
    }
    void set_folders(int n) {
        mw.set_duplicate_scan_folders(std::vector<rows::ScopeFolder>(n, {"桌面", "/d"}));
    }
    static QColor theme(const char* role) { return ThemeGlobal::instance()->color(role); }

    WarningCollector warnings;
    MainWindow mw;
    std::unique_ptr<WindowUnderTest> ui;
    std::vector<std::string> calls;
};

TEST_F(Header, TitleAndSubtitleOfEveryPageToolAndView) {
    struct Case {
        const char* what;
        int page, tool, view;
        bool scope_shown;
        const char* title;
        const char* subtitle;  // nullptr: no subtitle line
    };
    const Case cases[] = {
        {"overview", 0, 0, 0, true, "页面标题", "页面说明"},
        {"quick access", 1, 0, 0, true, "页面标题", "页面说明"},
        {"clean hub", 2, 0, 0, true, "页面标题", "页面说明"},
        {"software", 3, 0, 0, true, "页面标题", "页面说明"},
        {"system repair", 4, 0, 0, true, "页面标题", "页面说明"},
        {"network home", 5, 0, 0, true, "页面标题", "页面说明"},
        {"log", 6, 0, 0, true, "页面标题", "页面说明"},
        {"page outside the slots", 7, 0, 0, true, "页面标题", "页面说明"},
        {"junk tool", 2, 1, 0, true, "扫描结果", nullptr},
        {"registry tool", 2, 2, 0, true, "扫描结果", nullptr},
        {"drive-C tool", 2, 3, 0, true, "扫描结果", nullptr},
        {"large-file tool", 2, 4, 0, true, "扫描结果", nullptr},
        {"duplicate finder's scope view", 2, 5, 0, true, "重复文件扫描", nullptr},
        {"duplicate finder's results", 2, 5, 0, false, "扫描结果", nullptr},
        {"startup-item tool", 2, 6, 0, true, "扫描结果", nullptr},
        {"tool index outside the tools", 2, 7, 0, true, "扫描结果", nullptr},
        {"tool index off the clean page", 3, 5, 0, true, "页面标题", "页面说明"},
        {"tool page with a network view index", 2, 1, 2, true, "扫描结果", nullptr},
        {"network information", 5, 0, 1, true, "网络信息",
         "查看当前网卡、IP、网关、DNS、公网地址与无线连接信息"},
        {"network diagnosis", 5, 0, 2, true, "网络诊断", "按网卡、IP、网关、DNS、外网连通和代理配置逐项诊断"},
        {"DNS optimiser", 5, 0, 3, true, "dns优选",
         "批量测试常用 DNS 延迟，并选择速度最快的 DNS 应用到在线网卡"},
        {"speed test", 5, 0, 4, true, "网速测试", "测试在线网卡、网络延迟、DNS 解析与下载速度"},
        {"view index outside the views", 5, 0, 5, true, "页面标题", "页面说明"},
        {"negative view index", 5, 0, -1, true, "页面标题", "页面说明"},
        {"view index off the network page", 0, 0, 3, true, "页面标题", "页面说明"},
        {"network page with a tool index", 5, 2, 4, true, "网速测试",
         "测试在线网卡、网络延迟、DNS 解析与下载速度"},
    };
    for (const Case& c : cases) {
        place(c.page, c.tool, c.view, c.scope_shown);
        EXPECT_EQ(ui->text("header_title"), QString::fromUtf8(c.title)) << c.what;
        if (c.subtitle) {
            EXPECT_EQ(ui->text("page_header"), QString::fromUtf8(c.subtitle)) << c.what;
        } else {
            EXPECT_EQ(ui->find("page_header"), nullptr) << c.what << ": no subtitle on a tool page";
        }
    }

    // The texts follow what the backend writes while the page stays.
    place(0, 0, 0);
    mw.set_current_page_title("软件管理");
    mw.set_current_page_subtitle("卸载与残留清理");
    EXPECT_EQ(ui->text("header_title"), QStringLiteral("软件管理"));
    EXPECT_EQ(ui->text("page_header"), QStringLiteral("卸载与残留清理"));
    place(2, 5, 0, true);
    mw.set_duplicate_scope_shown(false);
    EXPECT_EQ(ui->text("header_title"), QStringLiteral("扫描结果"));
}

TEST_F(Header, TitleAndSubtitleLook) {
    place(5, 0, 2);
    QQuickItem* title = ui->item("header_title");
    QQuickItem* subtitle = ui->item("page_header");
    ASSERT_TRUE(title && subtitle);
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        EXPECT_EQ(test::color_of(title), colour::text.in(dark)) << dark;
        EXPECT_EQ(test::color_of(subtitle), colour::text_faint.in(dark)) << dark;
    }
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 24);
    EXPECT_EQ(subtitle->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(title->property("wrapMode").toInt(), 0) << "no wrapping";
    EXPECT_TRUE(title->clip()) << "a long title is cut at its box";
    EXPECT_EQ(subtitle->property("wrapMode").toInt(), 0);
    // The subtitle spans the title column.
    EXPECT_EQ(subtitle->width(), ui->item("header_title_column")->width());
}

TEST_F(Header, ToolTagShowsTheOpenToolsFigure) {
    mw.set_junk_total("1.2 GB");
    mw.set_registry_total("37 项");
    mw.set_cdrive_total("0 MB");
    mw.set_large_file_total("5.0 GB");
    mw.set_duplicate_total("扫描中");
    mw.set_startup_total("12 项");
    set_folders(3);
    struct Case {
        int tool;
        bool scope_shown;
        const char* text;
    };
    const Case cases[] = {
        {1, true, "1.2 GB"},   {2, true, "37 项"},   {3, true, "0 MB"},  {4, true, "5.0 GB"},
        {5, true, "3 个位置"}, {5, false, "扫描中"}, {6, true, "12 项"}, {7, true, "12 项"},
    };
    for (const Case& c : cases) {
        place(2, c.tool, 0, c.scope_shown);
        EXPECT_EQ(ui->text("tool_header_status"), QString::fromUtf8(c.text)) << c.tool;
        QQuickItem* tag = ui->find("tool_header_status");
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->property("tone").toInt(), 0) << c.tool;
    }
    for (int page : {0, 3, 5, 6}) {
        place(page, 1, 1);
        EXPECT_EQ(ui->find("tool_header_status"), nullptr) << "page " << page;
    }

    // One tag follows the scope's folder list and the switch to the results.
    place(2, 5, 0, true);
    QPointer<QQuickItem> tag = ui->find("tool_header_status");
    ASSERT_TRUE(tag);
    set_folders(1);
    EXPECT_EQ(tag->property("text").toString(), QStringLiteral("1 个位置"));
    set_folders(0);
    EXPECT_EQ(tag->property("text").toString(), QStringLiteral("0 个位置"));
    mw.set_duplicate_scope_shown(false);
    EXPECT_EQ(tag->property("text").toString(), QStringLiteral("扫描中"));
    mw.set_duplicate_total("640 MB");
    EXPECT_EQ(tag->property("text").toString(), QStringLiteral("640 MB"));
    EXPECT_EQ(ui->find("tool_header_status"), tag.data()) << "updated in place, not created again";
}

TEST_F(Header, NetworkTagNamesTheView) {
    mw.set_network_info_tone(3);
    struct Case {
        int view;
        const char* text;
        int tone;
    };
    const Case cases[] = {
        {1, "网络概览", 3}, {2, "逐项诊断", 2}, {3, "当前 DNS", 0}, {4, "测速结果", 1}, {5, "测速结果", 2},
    };
    for (const Case& c : cases) {
        place(5, 0, c.view);
        QQuickItem* tag = ui->find("network_view_strip");
        ASSERT_NE(tag, nullptr) << c.view;
        EXPECT_EQ(tag->property("text").toString(), QString::fromUtf8(c.text)) << c.view;
        EXPECT_EQ(tag->property("tone").toInt(), c.tone) << c.view;
    }
    place(5, 0, 1);
    QPointer<QQuickItem> tag = ui->find("network_view_strip");
    for (int tone : {0, 1, 4}) {
        mw.set_network_info_tone(tone);
        EXPECT_EQ(tag->property("tone").toInt(), tone) << "the information view follows the report";
    }
    place(5, 0, 2);
    mw.set_network_info_tone(0);
    EXPECT_EQ(ui->find("network_view_strip")->property("tone").toInt(), 2) << "other views keep theirs";

    for (auto [page, view] : {std::pair{5, 0}, std::pair{0, 1}, std::pair{2, 3}}) {
        place(page, 0, view);
        EXPECT_EQ(ui->find("network_view_strip"), nullptr) << page << " " << view;
    }
}

TEST_F(Header, BusyTagSaysUpdatingWhileNoNetworkTaskRuns) {
    mw.set_busy(true);
    for (auto [page, tool, view] : {std::tuple{0, 0, 0}, std::tuple{2, 1, 0}, std::tuple{5, 0, 2}}) {
        place(page, tool, view);
        QQuickItem* tag = ui->find("header_busy_indicator");
        ASSERT_NE(tag, nullptr) << page;
        EXPECT_EQ(tag->property("text").toString(), QStringLiteral("更新中"));
        EXPECT_EQ(tag->property("tone").toInt(), 2);
    }
    mw.set_network_diagnosing(true);
    ui->settle();
    EXPECT_EQ(ui->find("header_busy_indicator"), nullptr) << "the ring shows instead";
    EXPECT_NE(ui->find("network_task_indicator"), nullptr);
    mw.set_busy(false);
    place(0, 0, 2);
    EXPECT_EQ(ui->find("header_busy_indicator"), nullptr);
    EXPECT_EQ(ui->find("network_task_indicator"), nullptr) << "a task flag counts only inside a view";
}

TEST_F(Header, TaskRingDrawsTheOpenViewsTask) {
    mw.set_diagnosis_progress(0.4f);
    mw.set_dns_test_progress(0.5f);
    using Set = std::function<void(MainWindow&)>;
    const Set info = [](MainWindow& w) { w.set_network_info_loading(true); };
    const Set diagnosing = [](MainWindow& w) { w.set_network_diagnosing(true); };
    const Set repairing = [](MainWindow& w) { w.set_network_repairing(true); };
    const Set testing = [](MainWindow& w) { w.set_dns_testing(true); };
    const Set applying = [](MainWindow& w) { w.set_dns_applying(true); };
    const Set speed = [](MainWindow& w) { w.set_speed_test_running(true); };
    struct Case {
        const char* what;
        int view;
        std::vector<Set> flags;
        const char* colour;
        bool spinner;
        double progress;
        const char* label;  // nullptr while spinning
    };
    const std::vector<Case> cases = {
        {"reading the information", 1, {info}, "accent", true, 0, nullptr},
        {"diagnosing", 2, {diagnosing}, "warning", false, 0.4, "40%"},
        {"repairing", 2, {repairing}, "danger", false, 0.4, "40%"},
        {"diagnosis view while servers are written", 2, {applying}, "warning", true, 0.4, nullptr},
        {"benchmark", 3, {testing}, "warning", false, 0.5, "50%"},
        {"writing servers", 3, {applying}, "accent", true, 0, nullptr},
        {"DNS view, another view's task", 3, {speed}, "warning", false, 0, "0%"},
        {"speed test", 4, {speed}, "success", true, 0, nullptr},
        {"speed-test view while the information is read", 4, {info}, "success", true, 0, nullptr},
        {"repair seen from the information view", 1, {repairing}, "danger", true, 0, nullptr},
        {"repair seen from the speed-test view", 4, {repairing}, "danger", true, 0, nullptr},
        {"repair seen from the DNS view while writing", 3, {repairing, applying}, "danger", true, 0, nullptr},
        {"view index outside the views", 5, {diagnosing}, "warning", false, 0, "0%"},
    };
    for (const Case& c : cases) {
        mw.set_network_info_loading(false);
        mw.set_network_diagnosing(false);
        mw.set_network_repairing(false);
        mw.set_dns_testing(false);
        mw.set_dns_applying(false);
        mw.set_speed_test_running(false);
        for (const Set& set : c.flags) set(mw);
        place(5, 0, c.view);
        QQuickItem* ring = ui->find("network_task_indicator");
        ASSERT_NE(ring, nullptr) << c.what;
        EXPECT_EQ(test::color_of(ring), theme(c.colour)) << c.what;
        EXPECT_EQ(ring->property("indeterminate").toBool(), c.spinner) << c.what;
        EXPECT_NEAR(ring->property("progress").toDouble(), c.progress, 1e-6) << c.what;
        QQuickItem* label = test::find_item(ring, QStringLiteral("percent"));
        if (c.label) {
            ASSERT_NE(label, nullptr) << c.what;
            EXPECT_EQ(label->property("text").toString(), QString::fromLatin1(c.label)) << c.what;
        } else {
            EXPECT_EQ(label, nullptr) << c.what << ": a spinner has no percentage";
        }
        EXPECT_EQ(QSizeF(ring->width(), ring->height()), QSizeF(52, 52)) << c.what;
    }
}

TEST_F(Header, TaskRingTurnsWithTheSpinnerFrame) {
    mw.set_speed_test_running(true);
    place(5, 0, 4);
    QQuickItem* ring = ui->item("network_task_indicator");
    ASSERT_NE(ring, nullptr);
    for (int frame : {0, 1, 9, 17}) {
        mw.set_spinner_frame(frame);
        EXPECT_EQ(ring->property("frame").toInt(), frame);
        // 18 steps a turn, starting at the top.
        EXPECT_NEAR(ring->property("start_angle").toDouble(), frame * 20.0 - 90.0, 1e-9) << frame;
    }
    // A determinate ring keeps its arc at the top whatever the frame.
    mw.set_speed_test_running(false);
    mw.set_dns_testing(true);
    place(5, 0, 3);
    ring = ui->item("network_task_indicator");
    mw.set_spinner_frame(7);
    EXPECT_EQ(ring->property("start_angle").toDouble(), -90.0);
}

TEST_F(Header, ToolbarFiresTheOpenToolsActionOncePerClick) {
    struct Case {
        int tool;
        const char* text;
        const char* icon;
        const char* fires;  // nullptr: nothing
    };
    const Case cases[] = {
        {1, "重新扫描", "refresh", "scan_junk"},
        {2, "重新扫描", "refresh", "scan_registry"},
        {3, "重新扫描", "refresh", "scan_cdrive"},
        {4, "重新扫描", "refresh", "scan_large_files"},
        {5, "扫描设置", "settings", "open_duplicate_finder"},
        {6, "重新扫描", "refresh", "load_startup_items"},
        {7, "重新扫描", "refresh", nullptr},
    };
    for (const Case& c : cases) {
        place(2, c.tool, 0, false);
        QQuickItem* button = ui->item("tool_page_toolbar");
        ASSERT_NE(button, nullptr) << c.tool;
        EXPECT_EQ(button->property("text").toString(), QString::fromUtf8(c.text)) << c.tool;
        EXPECT_EQ(button->property("icon").toString(), QString::fromLatin1(c.icon)) << c.tool;
        calls.clear();
        ui->click("tool_page_toolbar");
        ui->click("tool_page_toolbar");
        const std::vector<std::string> want =
            c.fires ? std::vector<std::string>{c.fires, c.fires} : std::vector<std::string>{};
        EXPECT_EQ(calls, want) << c.tool;
    }

    // A handler that moves to another tool does not also start that tool's scan.
    mw.on_scan_junk([this] {
        calls.push_back("scan_junk");
        mw.set_cleanup_tool_index(2);
    });
    place(2, 1, 0);
    calls.clear();
    ui->click("tool_page_toolbar");
    EXPECT_EQ(calls, std::vector<std::string>{"scan_junk"});
    EXPECT_EQ(ui->text("tool_page_toolbar"), QStringLiteral("重新扫描"));
}

TEST_F(Header, RefreshButtonFiresOnlyTheRefresh) {
    place(0, 0, 0);
    QQuickItem* button = ui->item("refresh_button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("刷新"));
    EXPECT_EQ(button->property("icon").toString(), QStringLiteral("refresh"));
    EXPECT_FALSE(button->property("primary").toBool());
    EXPECT_FALSE(button->property("danger").toBool());
    ui->click("refresh_button");
    EXPECT_EQ(calls, std::vector<std::string>{"refresh_system_status"});
    EXPECT_FALSE(mw.get_busy()) << "the header sets no busy state";
    ui->click("refresh_button");
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Header, BackBarLeavesForTheHubOfItsPage) {
    struct Case {
        const char* what;
        int page, tool, view;
        const char* fires;
    };
    const Case cases[] = {
        {"cleanup tool page", 2, 3, 0, "back_to_clean_home"},
        {"cleanup tool page with a network view index", 2, 6, 2, "back_to_clean_home"},
        {"network view", 5, 0, 3, "back_to_network_home"},
        {"network view with a tool index", 5, 4, 1, "back_to_network_home"},
    };
    for (const Case& c : cases) {
        place(c.page, c.tool, c.view);
        QQuickItem* back = ui->item("back_bar");
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(back->property("icon").toString(), QStringLiteral("back"));
        calls.clear();
        ui->click("back_bar");
        EXPECT_EQ(calls, std::vector<std::string>{c.fires}) << c.what;
        EXPECT_EQ(mw.get_cleanup_tool_index(), c.tool) << "the bar writes nothing itself";
        EXPECT_EQ(mw.get_network_view_index(), c.view);
    }
    for (auto [page, tool, view] : {std::tuple{2, 0, 0}, std::tuple{5, 0, 0}, std::tuple{3, 1, 1}}) {
        place(page, tool, view);
        EXPECT_EQ(ui->find("back_bar"), nullptr) << page << " " << tool << " " << view;
    }
}

// Where each real part sits in the row: at the top with its own size, the
// actions at the right end, the tags 10 px after the title.
TEST_F(Header, PartsSitAtTheRowTopWithTheirOwnSizes) {
    auto label_width = [&](const char* part) {
        QQuickItem* label = test::find_item(ui->item(part), QStringLiteral("label"));
        return label ? label->implicitWidth() : -1.0;
    };
    QQuickItem* row = ui->item("header_row");
    ASSERT_NE(row, nullptr);

    mw.set_busy(true);
    place(0, 0, 0);
    const QRectF busy = ui->in_row(ui->item("header_busy_indicator"));
    const QRectF refresh = ui->in_row(ui->item("refresh_button"));
    EXPECT_EQ(busy,
              QRectF(refresh.left() - 12 - busy.width(), 0, label_width("header_busy_indicator") + 20, 32));
    EXPECT_EQ(refresh, QRectF(row->width() - refresh.width(), 0, label_width("refresh_button") + 48, 40));
    const QRectF title = ui->in_row(ui->item("header_title"));
    EXPECT_EQ(title.topLeft(), QPointF(0, 0));
    EXPECT_EQ(ui->in_row(ui->item("page_header")).top(), title.bottom() + 6);
    // The row is as tall as the title column needs, never taller: the page
    // area starts 12 px below it.
    EXPECT_EQ(row->height(), title.height() + 6 + ui->item("page_header")->implicitHeight());
    EXPECT_EQ(title.height(), ui->item("header_title")->implicitHeight());
    EXPECT_EQ(ui->in_row(ui->item("page_host_slot")).top(), row->height() + 12);

    mw.set_busy(false);
    place(2, 1, 0);
    EXPECT_EQ(ui->in_row(ui->item("back_bar")), QRectF(0, 0, 40, 40));
    const QRectF tool_title = ui->in_row(ui->item("header_title"));
    EXPECT_EQ(tool_title.left(), 52);
    const QRectF tag = ui->in_row(ui->item("tool_header_status"));
    EXPECT_EQ(tag.topLeft(), QPointF(tool_title.right() + 10, 0));
    EXPECT_EQ(tag.height(), 32);
    const QRectF toolbar = ui->in_row(ui->item("tool_page_toolbar"));
    EXPECT_EQ(toolbar, QRectF(row->width() - toolbar.width(), 0, label_width("tool_page_toolbar") + 48, 40));
    EXPECT_EQ(row->height(), std::max(40.0, ui->item("header_title")->implicitHeight()))
        << "no subtitle line";
    EXPECT_EQ(ui->in_row(ui->item("cleanup_tools_host_slot")).top(), row->height() + 12);

    mw.set_dns_testing(true);
    place(5, 0, 3);
    EXPECT_EQ(ui->in_row(ui->item("back_bar")), QRectF(0, 0, 40, 40)) << "not stretched by the ring";
    EXPECT_EQ(ui->in_row(ui->item("network_task_indicator")), QRectF(row->width() - 52, 0, 52, 52));
    const double line = std::max(32.0, ui->item("header_title")->implicitHeight());
    EXPECT_EQ(row->height(), std::max(52.0, line + 6 + ui->item("page_header")->implicitHeight()));
    EXPECT_EQ(ui->in_row(ui->item("network_view_strip")).left(),
              ui->in_row(ui->item("header_title")).right() + 10);
}

// The back button against the backend's own handlers: a tool page goes back
// to the clean hub (not while its scan runs), a network view to the network
// home view.
class HeaderWithBackend : public ::testing::Test {
protected:
    void SetUp() override {
        h.install_handlers();
        h.refresh();
    }
    void TearDown() override {
        ui.reset();
        const QStringList seen = warnings.warnings();
        EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
    }
    void open(Page page, CleanupTool tool, NetworkView view, bool scanning = false) {
        {
            auto s = h.state();
            s->settings->page = page;
            s->cleanup_tool = tool;
            s->network_view = view;
            s->scan_running = scanning;
            refresh_page_titles(*s);
        }
        h.refresh();
        ui->settle();
    }

    WarningCollector warnings;
    test::BackendHarness h;
    std::unique_ptr<WindowUnderTest> ui = std::make_unique<WindowUnderTest>(*h.window);
};

TEST_F(HeaderWithBackend, BackBarReturnsToTheHub) {
    ASSERT_NE(ui->window(), nullptr);
    open(Page::Cleaner, CleanupTool::LargeFiles, NetworkView::Home);
    ASSERT_EQ(ui->text("header_title"), QStringLiteral("扫描结果"));
    ASSERT_NE(ui->find("cleanup_tools_host"), nullptr);
    ui->click("back_bar");
    ui->settle();
    EXPECT_EQ(h.window->get_cleanup_tool_index(), 0);
    EXPECT_EQ(ui->text("header_title"), QStringLiteral("清理加速"));
    EXPECT_EQ(ui->text("page_header"), QString::fromStdString(h.window->get_current_page_subtitle()));
    EXPECT_EQ(ui->find("back_bar"), nullptr);
    EXPECT_NE(ui->find("refresh_button"), nullptr);
    EXPECT_NE(ui->find("page_host"), nullptr) << "the clean hub's host is back";
    EXPECT_EQ(ui->find("cleanup_tools_host"), nullptr);

    open(Page::Cleaner, CleanupTool::Junk, NetworkView::Home, true);
    ui->click("back_bar");
    ui->settle();
    EXPECT_EQ(h.window->get_cleanup_tool_index(), 1) << "a running scan keeps the tool page";
    EXPECT_NE(ui->find("back_bar"), nullptr);

    open(Page::Network, CleanupTool::None, NetworkView::Diagnosis);
    ASSERT_EQ(ui->text("header_title"), QStringLiteral("网络诊断"));
    ui->click("back_bar");
    ui->settle();
    EXPECT_EQ(h.window->get_network_view_index(), 0);
    EXPECT_EQ(ui->text("header_title"), QString::fromStdString(h.window->get_current_page_title()));
    EXPECT_EQ(ui->find("back_bar"), nullptr);
    EXPECT_EQ(ui->find("network_view_strip"), nullptr);
}

// The header drawn in the three situations, light and dark: the tags' and
// buttons' colours where they are, the title in the text colour. The images
// go to $BRENVO_SHOTS_DIR when set, else to a temporary folder.
TEST_F(HeaderWithBackend, RendersInBothThemes) {
    ASSERT_NE(ui->window(), nullptr);
    QTemporaryDir scratch;
    const QByteArray wanted = qgetenv("BRENVO_SHOTS_DIR");
    const QString out_dir = wanted.isEmpty() ? scratch.path() : QString::fromLocal8Bit(wanted);
    ASSERT_TRUE(QDir().mkpath(out_dir));
    ui->window()->resize(1000, 700);

    struct Probe {
        const char* part;
        QPointF at;  // inside the part
        test::Pair colour;
    };
    struct Shot {
        const char* name;
        Page page;
        CleanupTool tool;
        NetworkView view;
        std::function<void(MainWindow&)> task;
        std::vector<Probe> probes;
    };
    const Shot shots[] = {
        {"overview",
         Page::Dashboard,
         CleanupTool::None,
         NetworkView::Home,
         [](MainWindow& w) { w.set_busy(true); },
         {{"header_busy_indicator", {5, 16}, colour::warning_soft},
          {"refresh_button", {4, 20}, colour::surface}}},
        {"clean-tool",
         Page::Cleaner,
         CleanupTool::Junk,
         NetworkView::Home,
         [](MainWindow&) {},
         {{"back_bar", {4, 20}, colour::surface},
          {"tool_header_status", {5, 16}, colour::accent_soft},
          {"tool_page_toolbar", {4, 20}, colour::surface}}},
        // The DNS benchmark half done: the arc covers the right half of the
        // ring (radius 34 of 100 units in a 48 px square: 16.32 px).
        {"network-view",
         Page::Network,
         CleanupTool::None,
         NetworkView::Dns,
         [](MainWindow& w) {
             w.set_dns_testing(true);
             w.set_dns_test_progress(0.5f);
         },
         {{"back_bar", {4, 20}, colour::surface},
          {"network_view_strip", {5, 16}, colour::accent_soft},
          {"network_task_indicator", {26 + 16.32, 26}, colour::warning},
          {"network_task_indicator", {26 - 16.32, 26}, colour::track}}},
    };
    for (const Shot& s : shots) {
        open(s.page, s.tool, s.view);
        s.task(*h.window);
        for (bool dark : {false, true}) {
            test::set_dark_theme(dark);
            QTest::mouseMove(ui->window(), QPoint(-20, -20));  // no button hovered
            ui->settle();
            const QImage image = ui->window()->grabWindow();
            ASSERT_FALSE(image.isNull());
            const QString file = QStringLiteral("%1/header-%2-%3.png")
                                     .arg(out_dir, QLatin1String(s.name), dark ? "dark" : "light");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
            auto at = [&](const char* part, QPointF local) {
                QQuickItem* it = ui->item(part);
                return it ? image.pixelColor(it->mapToScene(local).toPoint()) : QColor();
            };
            for (const Probe& p : s.probes)
                EXPECT_EQ(at(p.part, p.at), p.colour.in(dark)) << s.name << " " << p.part << " dark " << dark;
            // Some pixel of the title is the text colour itself.
            QQuickItem* title = ui->item("header_title");
            bool inked = false;
            for (int y = 0; y < title->height() && !inked; ++y) {
                for (int x = 0; x < title->width() && !inked; ++x)
                    inked = at("header_title", QPointF(x, y)) == colour::text.in(dark);
            }
            EXPECT_TRUE(inked) << s.name << " " << dark;
        }
        test::set_dark_theme(false);
    }
}

}  // namespace
}  // namespace brenvo::ui
