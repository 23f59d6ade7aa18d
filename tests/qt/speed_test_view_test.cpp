// The speed dial and the speed-test view offscreen. The dial's geometry
// follows its inputs (clamped at the scale's end, never NaN) and is drawn
// with shapes; the view shows each phase of a test as the backend writes it
// and fires one start per click while no test runs.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "network_view_support.h"
#include "page_window.h"

namespace brenvo::ui {
namespace {

using test::NetworkViewTest;

class SpeedGauge : public NetworkViewTest {
protected:
    void SetUp() override {
        NetworkViewTest::SetUp();
        view = scene("SpeedGauge { objectName: 'gauge' }", 260, 260);
        ASSERT_TRUE(view && view->ok());
        gauge = item("gauge");
    }
    void set(double live, double result, double max, bool running) {
        gauge->setProperty("live_value", live);
        gauge->setProperty("result_value", result);
        gauge->setProperty("max_value", max);
        gauge->setProperty("running", running);
        settle();
    }
    // The last point of a drawn path, in the dial's view box.
    QPointF path_end(const char* name) {
        QQuickItem* shape = item(name);
        const QString path = shape ? shape->property("path").toString() : QString();
        const QStringList parts = path.split(' ', Qt::SkipEmptyParts);
        if (parts.size() < 2) return {};
        return {parts[parts.size() - 2].toDouble() / 1.2, parts.last().toDouble() / 1.2};
    }
    static QPointF on_circle(double radius, double degrees) {
        const double a = degrees * M_PI / 180;
        return {100 + radius * std::cos(a), 100 + radius * std::sin(a)};
    }
    QQuickItem* gauge = nullptr;
};

void expect_near(QPointF got, QPointF want, const std::string& what) {
    EXPECT_NEAR(got.x(), want.x(), 0.01) << what;
    EXPECT_NEAR(got.y(), want.y(), 0.01) << what;
}

TEST_F(SpeedGauge, GeometryFollowsValueAndScale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double live, result, max;
        bool running;
        double fraction;
        bool arc;
        const char* arc_colour;  // nullptr when no arc
        bool large;
        const char* number;
        const char* megabytes;
        const char* end;
    };
    const Case cases[] = {
        {"nothing measured", 0, 0, 100, false, 0, false, nullptr, false, "--", "", "100"},
        {"at the shown limit", 0, 0.05, 100, false, 0.0005, false, nullptr, false, "--", "", "100"},
        {"just above it", 0, 0.06, 100, false, 0.0006, false, nullptr, false, "0.1", "0 MB/s", "100"},
        {"arc threshold exactly", 0, 2, 1000, false, 0.002, false, nullptr, false, "2", "0.3 MB/s", "1000"},
        {"just above the threshold", 0, 2.1, 1000, false, 0.0021, true, "success", false, "2.1", "0.3 MB/s",
         "1000"},
        {"below the first band", 0, 39, 100, false, 0.39, true, "success", false, "39", "4.9 MB/s", "100"},
        {"first band exactly", 0, 40, 100, false, 0.4, true, "warning", false, "40", "5 MB/s", "100"},
        {"half a turn exactly", 0, 200, 300, false, 2.0 / 3, true, "warning", false, "200", "25 MB/s", "300"},
        {"just over half a turn", 0, 201, 300, false, 0.67, true, "warning", true, "201", "25.1 MB/s", "300"},
        {"second band exactly", 0, 75, 100, false, 0.75, true, "danger", true, "75", "9.4 MB/s", "100"},
        {"rounded number", 0, 85.25, 100, false, 0.8525, true, "danger", true, "85.3", "10.7 MB/s", "100"},
        {"the scale's end", 0, 100, 100, false, 1, true, "danger", true, "100", "12.5 MB/s", "100"},
        {"over the end stays on the dial", 0, 1500, 1000, false, 1, true, "danger", true, "1500",
         "187.5 MB/s", "1000"},
        {"no scale", 0, 50, 0, false, 0, false, nullptr, false, "50", "6.3 MB/s", "0"},
        {"negative scale", 0, 50, -20.4, false, 0, false, nullptr, false, "50", "6.3 MB/s", "-20"},
        {"negative result", 0, -5, 100, false, 0, false, nullptr, false, "--", "", "100"},
        {"running shows the live value", 30, 90, 100, true, 0.3, true, "success", false, "30", "", "100"},
        {"negative live value", -3, 90, 100, true, 0, false, nullptr, false, "--", "", "100"},
        {"NaN live value", nan, 90, 100, true, 0, false, nullptr, false, "--", "", "100"},
        {"NaN scale", 0, 50, nan, false, 0, false, nullptr, false, "50", "6.3 MB/s", "0"},
        {"infinite result", 0, inf, 100, false, 0, false, nullptr, false, "--", "", "100"},
        {"infinite scale", 0, 50, inf, false, 0, false, nullptr, false, "50", "6.3 MB/s", "0"},
    };
    for (const Case& c : cases) {
        set(c.live, c.result, c.max, c.running);
        const double fraction = gauge->property("fraction").toDouble();
        EXPECT_NEAR(fraction, c.fraction, 1e-9) << c.what;
        const double angle = gauge->property("needle_angle").toDouble();
        EXPECT_NEAR(angle, 135 + 270 * c.fraction, 1e-6) << c.what;
        expect_near(path_end("needle"), on_circle(64, 135 + 270 * c.fraction), c.what);
        EXPECT_EQ(exists("value_arc"), c.arc) << c.what;
        if (c.arc && exists("value_arc")) {
            EXPECT_EQ(colour_of(item("value_arc"), "stroke"), theme(c.arc_colour)) << c.what;
            expect_near(path_end("value_arc"), on_circle(78, 135 + 270 * c.fraction), c.what);
            // The large-arc flag is the second number after the radii.
            const QString arc = item("value_arc")->property("path").toString();
            const QRegularExpressionMatch m = QRegularExpression(" A [0-9.]+ [0-9.]+ 0 ([01]) 1 ").match(arc);
            ASSERT_TRUE(m.hasMatch()) << arc.toStdString();
            EXPECT_EQ(m.captured(1), c.large ? "1" : "0") << c.what;
        }
        EXPECT_EQ(text("number"), QString::fromUtf8(c.number)) << c.what;
        EXPECT_EQ(text("megabytes"), QString::fromUtf8(c.megabytes)) << c.what;
        EXPECT_EQ(text("scale_end"), QString::fromUtf8(c.end)) << c.what;
        for (const char* path : {"needle", "track"})
            EXPECT_FALSE(item(path)->property("path").toString().contains(QRegularExpression("NaN|Infinity")))
                << c.what;
    }
}

TEST_F(SpeedGauge, TrackAndTicksAreFixed) {
    for (bool running : {false, true}) {
        set(running ? 60 : 0, running ? 0 : 70, 100, running);
        const QString track = item("track")->property("path").toString();
        EXPECT_TRUE(track.startsWith("M 53.8148")) << track.toStdString();
        EXPECT_TRUE(track.contains(" A 93.6 93.6 0 1 1 ")) << track.toStdString();
        expect_near(path_end("track"), {155.154327, 155.154327}, "track end");
        for (int k = 0; k <= 12; ++k) {
            const std::string name = "tick_" + std::to_string(k);
            expect_near(path_end(name.c_str()), on_circle(98, 135 + 22.5 * k), name);
        }
        EXPECT_FALSE(exists("tick_13"));
    }
}

TEST_F(SpeedGauge, NeedleAndHubTurnAccentWhileRunning) {
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        set(40, 0, 100, true);
        EXPECT_EQ(colour_of(item("needle"), "stroke"), theme("accent"));
        EXPECT_EQ(test::border_color(item("hub")), theme("accent"));
        set(40, 0, 100, false);
        EXPECT_EQ(colour_of(item("needle"), "stroke"), theme("text"));
        EXPECT_EQ(test::border_color(item("hub")), theme("text_secondary"));
    }
}

TEST_F(SpeedGauge, DrawsTheArcWithShapes) {
    // The top of the dial, on the track's centre line (radius 78 at 270°).
    const QPoint top = box(gauge).topLeft().toPoint() + QPoint(120, qRound(22 * 1.2));
    set(0, 0, 100, false);
    EXPECT_EQ(view->grab().pixelColor(top), theme("track"));
    set(0, 100, 100, false);
    EXPECT_EQ(view->grab().pixelColor(top), theme("danger"));
}

class SpeedView : public NetworkViewTest {
protected:
    void SetUp() override {
        NetworkViewTest::SetUp();
        mw.on_start_speed_test([this] { calls.push_back("start_speed_test"); });
        show("SpeedTestView", 900, 760);
    }
};

TEST_F(SpeedView, ShowsEachPhaseAsTheBackendWritesIt) {
    struct Phase {
        const char* what;
        bool running, done;
        float mbps, max;
        const char* caption;
        const char* report;
        const char* button;
        const char* number;
        const char* end;
    };
    const Phase phases[] = {
        {"before the first test", false, false, 0, 100, "点击开始测速", "尚未执行测速", "开始测速", "--",
         "100"},
        {"running", true, false, 0, 100, "正在测试下载速度...", "尚未执行测速", "测速中...", "24", "100"},
        {"finished with a speed", false, true, 93.44f, 100, "测速完成", "下载 93.4 Mbps", "重新测速", "93.4",
         "100"},
        {"finished without a speed", false, false, 0, 10, "下载测速失败，可重试", "下载失败", "开始测速",
         "--", "10"},
        {"failed with an error", false, false, 0, 100, "测速失败", "网速测试失败：超时", "开始测速", "--",
         "100"},
    };
    for (const Phase& p : phases) {
        mw.set_speed_test_running(p.running);
        mw.set_speed_test_done(p.done);
        mw.set_speed_gauge_target(p.mbps);
        mw.set_speed_gauge_max(p.max);
        mw.set_speed_gauge_value(24);
        mw.set_speed_hint_text(p.caption);
        mw.set_speed_test_summary(p.report);
        settle();
        EXPECT_EQ(text("start_button"), QString::fromUtf8(p.button)) << p.what;
        EXPECT_EQ(item("start_button")->isEnabled(), !p.running) << p.what;
        EXPECT_EQ(text("number"), QString::fromUtf8(p.number)) << p.what;
        EXPECT_EQ(text("caption"), QString::fromUtf8(p.caption)) << p.what;
        EXPECT_EQ(text("scale_end"), QString::fromUtf8(p.end)) << p.what;
        EXPECT_EQ(exists("download_sample_card"), p.done) << p.what;
        EXPECT_EQ(text_of(inside(item("report_card"), "body")), QString::fromUtf8(p.report)) << p.what;
        EXPECT_EQ(item("speed_gauge")->property("running").toBool(), p.running) << p.what;
    }
}

TEST_F(SpeedView, OneStartPerClickAndNoneWhileRunning) {
    test::click_centre(view->window(), item("start_button"));
    EXPECT_EQ(calls, std::vector<std::string>{"start_speed_test"});
    mw.set_speed_test_running(true);
    settle();
    test::click_centre(view->window(), item("start_button"));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SpeedView, EachCardShowsItsOwnProperty) {
    mw.set_speed_test_done(true);
    settle();
    // The value of a card (a metric's "value", a text card's "body") read
    // inside that card only.
    auto in_card = [this](const char* card, const char* part) {
        return [this, card, part] { return text_of(inside(item(card), part)); };
    };
    test::expect_each_card_shows_its_own(
        {
            {"延迟", write(&ui::MainWindow::set_speed_latency_text), in_card("latency_card", "value")},
            {"抖动", write(&ui::MainWindow::set_speed_jitter_text), in_card("jitter_card", "value")},
            {"DNS 解析", write(&ui::MainWindow::set_speed_dns_text), in_card("dns_time_card", "value")},
            {"在线网卡", write(&ui::MainWindow::set_speed_adapter_text), in_card("adapter_card", "body")},
            {"下载样本", write(&ui::MainWindow::set_speed_download_text),
             in_card("download_sample_card", "body")},
            {"测速报告", write(&ui::MainWindow::set_speed_test_summary), in_card("report_card", "body")},
            {"单位", write(&ui::MainWindow::set_speed_value_text), in_card("speed_gauge", "unit")},
            {"状态", write(&ui::MainWindow::set_speed_hint_text), in_card("speed_gauge", "caption")},
        },
        [this] { settle(); });
    const char* captions[][3] = {
        {"latency_card", "caption", "延迟"},           {"jitter_card", "caption", "抖动"},
        {"dns_time_card", "caption", "DNS 解析"},      {"adapter_card", "title", "在线网卡"},
        {"download_sample_card", "title", "下载样本"}, {"report_card", "title", "测速报告"}};
    for (const auto& [card, part, caption] : captions)
        EXPECT_EQ(text_of(inside(item(card), part)), QString::fromUtf8(caption)) << card;
}

TEST_F(SpeedView, CardsStackAndMeasureAsDrawn) {
    mw.set_speed_test_done(true);
    mw.set_speed_adapter_text(std::string(60, 'a') + " " + std::string(200, 'b'));
    mw.set_speed_latency_text("12 ms");
    settle();
    const QRectF card = box(item("gauge_card"));
    const QRectF gauge = box(item("speed_gauge"));
    const QRectF button = box(item("start_button"));
    EXPECT_EQ(card.height(), 264);
    EXPECT_EQ(gauge.top() - card.top(), 12);
    EXPECT_EQ(gauge.size(), QSizeF(240, 240));
    EXPECT_EQ(button.left() - gauge.right(), 48);
    EXPECT_EQ(button.height(), 46);
    EXPECT_NEAR(gauge.left() - card.left(), card.right() - button.right(), 1.0);
    EXPECT_NEAR(button.center().y(), gauge.center().y(), 0.5);

    const QRectF latency = box(item("latency_card")), jitter = box(item("jitter_card")),
                 dns = box(item("dns_time_card"));
    for (const QRectF& m : {latency, jitter, dns}) EXPECT_EQ(m.height(), 76);
    EXPECT_NEAR(latency.width(), jitter.width(), 1.0);
    EXPECT_NEAR(jitter.width(), dns.width(), 1.0);
    EXPECT_NEAR(jitter.left() - latency.right(), 10, 0.5);

    // The adapter's long text wraps inside its card; the sample card sits
    // between it and the report.
    const QRectF adapter = box(item("adapter_card"));
    EXPECT_EQ(adapter.width(), card.width());
    EXPECT_GT(inside(item("adapter_card"), "body")->property("lineCount").toInt(), 1);
    const QRectF sample = box(item("download_sample_card"));
    const QRectF report = box(item("report_card"));
    EXPECT_EQ(sample.top() - adapter.bottom(), 12);
    EXPECT_EQ(report.top() - sample.bottom(), 12);
    keep_picture("speed_test_done_light");

    mw.set_speed_test_done(false);
    settle();
    EXPECT_EQ(box(item("report_card")).top() - box(item("adapter_card")).bottom(), 12);
}

TEST_F(SpeedView, PicturesOfEachTheme) {
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        mw.set_speed_test_running(true);
        mw.set_speed_gauge_value(61);
        mw.set_speed_hint_text("正在测试下载速度...");
        settle();
        EXPECT_EQ(colour_of(item("needle"), "stroke"), theme("accent"));
        keep_picture(dark ? "speed_test_running_dark" : "speed_test_running_light");
        mw.set_speed_test_running(false);
        mw.set_speed_test_done(true);
        mw.set_speed_gauge_target(93.4f);
        mw.set_speed_hint_text("测速完成");
        mw.set_speed_latency_text("18.2 ms");
        mw.set_speed_jitter_text("2.1 ms");
        mw.set_speed_dns_text("21 ms");
        mw.set_speed_download_text("https://127.0.0.1/sample.bin · 25.0 MB · 2.1 s");
        mw.set_speed_test_summary("下载 93.4 Mbps，延迟 18.2 ms，抖动 2.1 ms。");
        settle();
        EXPECT_EQ(colour_of(item("gauge_card")), theme("surface"));
        keep_picture(dark ? "speed_test_done_dark" : "speed_test_done_light");
    }
}

// The view in the program's window: in the smallest window its cards run
// past the page's foot, so the page host scrolls, and at its end the report
// card stands whole in view, its bottom border drawn (with and without the
// download-sample card of a measured speed).
class SpeedTestPage : public test::PageWindowTest {};

TEST_F(SpeedTestPage, EveryCardIsReachableInTheSmallestWindow) {
    std::string report;
    for (int i = 0; i < 4; ++i) report += "下载 93.4 Mbps，延迟 18.2 ms，抖动 2.1 ms，DNS 解析 21 ms。\n";
    mw.set_network_view_index(4);
    mw.set_speed_adapter_text("以太网 · Intel(R) Ethernet Connection I219-V");
    mw.set_speed_download_text("https://127.0.0.1/sample.bin · 25.0 MB · 2.1 s");
    mw.set_speed_test_summary(report);
    for (bool dark : {false, true}) {
        test::set_dark_theme(dark);
        for (bool done : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (done ? ", measured" : ", not measured"));
            mw.set_speed_test_done(done);
            show_page(5, 900, 660);
            QQuickItem* scroll = item("page_scroll");
            ASSERT_NE(scroll, nullptr);
            ASSERT_NE(item("report_card"), nullptr);
            EXPECT_EQ(item("download_sample_card") != nullptr, done);
            auto* flick = qobject_cast<QQuickItem*>(scroll->property("contentItem").value<QObject*>());
            ASSERT_NE(flick, nullptr);
            flick->setProperty("contentY", 0);
            settle();
            const QRectF before = test::rect_in(item("report_card"), scroll);
            EXPECT_GT(before.bottom(), scroll->height()) << "the report starts below the fold";
            flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
            settle();
            const QRectF report_box = test::rect_in(item("report_card"), scroll);
            EXPECT_GE(report_box.top(), 0);
            EXPECT_LE(report_box.bottom(), scroll->height());
            const QPointF foot = item("report_card")
                                     ->mapToScene(QPointF(item("report_card")->width() / 2,
                                                          item("report_card")->height() - 0.5));
            EXPECT_EQ(window->grabWindow().pixelColor(qFloor(foot.x()), qFloor(foot.y())),
                      test::colour::border.in(dark))
                << "the card's bottom border is drawn";
        }
    }
}

}  // namespace
}  // namespace brenvo::ui
