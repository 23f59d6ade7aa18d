// The progress widgets and the task panel: the ring's arithmetic and its
// pixels, the bar's glide on a manual animation clock, the busy dots, and
// the panel's three states with its click.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QImage>
#include <QSignalSpy>
#include <cmath>
#include <string>

#include "widget_support.h"

namespace brenvo::test {
namespace {

namespace c = colour;

class Progress : public WidgetTest {};

TEST_F(Progress, RingArithmetic) {
    auto s = scene(R"(ProgressIndicator { objectName: "ring" })");
    ASSERT_TRUE(s->ok());
    QQuickItem* ring = s->item("ring");
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->width(), 52);
    EXPECT_EQ(ring->height(), 52);

    struct Row {
        double progress;
        bool indeterminate;
        int frame;
        bool show_label;
        double ring_radius;
        // expected
        bool arc;
        double sweep;
        double start;  // degrees
        bool large;
        double radius;
        const char* text;  // nullptr: no label
    } rows[] = {
        {0, false, 0, true, 0, false, 0.001, -90, false, 34, "0%"},
        {1, false, 0, true, 0, true, 0.999, -90, true, 34, "100%"},
        {1.5, false, 0, true, 0, true, 0.999, -90, true, 34, "100%"},
        {100, false, 0, true, 0, true, 0.999, -90, true, 34, "100%"},
        {-0.3, false, 0, true, 0, false, 0.001, -90, false, 34, "0%"},
        {0.0004, false, 0, true, 0, true, 0.001, -90, false, 34, "0%"},
        {0.125, false, 0, true, 0, true, 0.125, -90, false, 34, "13%"},
        {0.5049, false, 0, true, 0, true, 0.5049, -90, true, 34, "50%"},
        {0.005, false, 0, true, 0, true, 0.005, -90, false, 34, "1%"},  // 0.5 away from zero
        {0.6, false, 0, true, 0, true, 0.6, -90, true, 34, "60%"},
        {0.5, false, 0, true, 0, true, 0.5, -90, false, 34, "50%"},
        {0.4, false, 0, false, 0, true, 0.4, -90, false, 36, nullptr},
        {0.4, false, 0, true, 40, true, 0.4, -90, false, 40, "40%"},
        {0.4, false, 0, false, 40, true, 0.4, -90, false, 40, nullptr},
        {0.3, true, 0, true, 0, true, 0.72, -90, true, 34, nullptr},
        {0, true, 9, true, 0, true, 0.72, 90, true, 34, nullptr},
        {0, true, 18, true, 0, true, 0.72, -90, true, 34, nullptr},
        {0, true, -1, true, 0, true, 0.72, 250, true, 34, nullptr},
        {0, true, 17, false, 0, true, 0.72, 250, true, 36, nullptr},
    };
    for (const Row& r : rows) {
        ring->setProperty("progress", r.progress);
        ring->setProperty("indeterminate", r.indeterminate);
        ring->setProperty("frame", r.frame);
        ring->setProperty("show_label", r.show_label);
        ring->setProperty("ring_radius", r.ring_radius);
        const std::string what = "progress " + std::to_string(r.progress) +
                                 (r.indeterminate ? " spinning" : "") + " frame " + std::to_string(r.frame);
        QObject* arc_loader = s->item("arc_loader");
        QObject* label_loader = s->item("label_loader");
        EXPECT_EQ(arc_loader->property("item").value<QObject*>() != nullptr, r.arc) << what;
        EXPECT_NEAR(ring->property("sweep").toDouble(), r.sweep, 1e-12) << what;
        EXPECT_NEAR(ring->property("start_angle").toDouble(), r.start, 1e-9) << what;
        EXPECT_NEAR(ring->property("end_angle").toDouble(), r.start + r.sweep * 360, 1e-9) << what;
        EXPECT_EQ(ring->property("large_arc").toBool(), r.large) << what;
        EXPECT_EQ(ring->property("radius_units").toDouble(), r.radius) << what;
        const double a = r.start * M_PI / 180, b = (r.start + r.sweep * 360) * M_PI / 180;
        const QPointF start = ring->property("start_point").toPointF();
        const QPointF end = ring->property("end_point").toPointF();
        EXPECT_NEAR(start.x(), 50 + r.radius * std::cos(a), 1e-9) << what;
        EXPECT_NEAR(start.y(), 50 + r.radius * std::sin(a), 1e-9) << what;
        EXPECT_NEAR(end.x(), 50 + r.radius * std::cos(b), 1e-9) << what;
        EXPECT_NEAR(end.y(), 50 + r.radius * std::sin(b), 1e-9) << what;
        QObject* label = label_loader->property("item").value<QObject*>();
        EXPECT_EQ(label != nullptr, r.text != nullptr) << what;
        if (label && r.text) {
            EXPECT_EQ(label->property("text").toString(), QString::fromUtf8(r.text)) << what;
        }
    }
}

// At progress 1 the arc runs round the whole ring in the arc colour; the
// ring sits at radius 36 (no label) of a view box fitted into 52 - 4 px,
// with a 4 px pen.
TEST_F(Progress, FullRingPixels) {
    auto s = scene(R"(
        Rectangle { width: 120; height: 120; color: "#ffffff"
            ProgressIndicator { objectName: "ring"; x: 10; y: 10; progress: 1; show_label: false
                                color: "#ff0000" } }
    )");
    ASSERT_TRUE(s->ok());
    const QImage image = s->grab();
    ASSERT_FALSE(image.isNull());
    const double centre = 10 + 26, r = 36 * (52 - 4) / 100.0;  // 17.28 px
    auto red_at = [&](double degrees, double radius) {
        const double a = degrees * M_PI / 180;
        const QColor px = image.pixelColor(int(std::lround(centre + radius * std::cos(a))),
                                           int(std::lround(centre + radius * std::sin(a))));
        return px.red() > 200 && px.green() < 90 && px.blue() < 90;
    };
    for (double deg = -90; deg < 270; deg += 15) {
        EXPECT_TRUE(red_at(deg, r)) << "no arc at " << deg << " degrees";
        EXPECT_FALSE(red_at(deg, r + 4)) << "pen wider than 4 px at " << deg;
        EXPECT_FALSE(red_at(deg, r - 4)) << "pen wider than 4 px at " << deg;
    }
    EXPECT_FALSE(red_at(0, 0)) << "the ring's inside is empty";
}

// A manual animation clock: the bar's glide advances only when told.
class ManualClock : public QAnimationDriver {
public:
    qint64 elapsed() const override { return now_; }
    // Lets queued animation starts run, then moves the clock and ticks.
    void step(qint64 ms) {
        QCoreApplication::processEvents();
        now_ += ms;
        advance();
    }

private:
    qint64 now_ = 0;
};

TEST_F(Progress, BarGlidesAndRetargetsFromWhereItIs) {
    auto s = scene(R"(ScanProgressBar { objectName: "bar"; width: 300; progress: 0.2 })");
    ASSERT_TRUE(s->ok());
    ManualClock clock;  // after the window, whose render loop may install its own
    clock.install();
    QQuickItem* bar = s->item("bar");
    QQuickItem* fill = s->item("fill");
    EXPECT_EQ(bar->height(), 10);
    EXPECT_DOUBLE_EQ(fill->width(), 60) << "the first value shows without a glide";

    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));

    bar->setProperty("progress", 0.8);
    clock.step(0);
    clock.step(35);
    const double at35 = fill->width();
    EXPECT_NEAR(at35, 60 + 180 * ease.valueForProgress(0.25), 0.5);
    EXPECT_GT(at35 - 60, 180 * 0.25) << "ease-out: faster than linear at first";
    clock.step(35);
    const double at70 = fill->width();
    EXPECT_NEAR(at70, 60 + 180 * ease.valueForProgress(0.5), 0.5);

    // Retarget mid-glide: a new 140 ms glide from where the fill is.
    bar->setProperty("progress", 0.4);
    clock.step(0);
    clock.step(70);
    EXPECT_NEAR(fill->width(), at70 + (120 - at70) * ease.valueForProgress(0.5), 0.5);
    clock.step(70);
    clock.step(16);
    EXPECT_DOUBLE_EQ(fill->width(), 120);

    bar->setProperty("progress", -1);
    clock.step(0);
    clock.step(200);
    EXPECT_DOUBLE_EQ(fill->width(), 0);
    bar->setProperty("progress", 7);
    clock.step(0);
    clock.step(200);
    EXPECT_DOUBLE_EQ(fill->width(), 300);
    clock.uninstall();
}

TEST_F(Progress, BusyIndicatorDotsAndSteps) {
    auto s = scene(R"(BusyIndicator { objectName: "busy" })");
    ASSERT_TRUE(s->ok());
    QQuickItem* busy = s->item("busy");
    EXPECT_EQ(busy->width(), 44);
    const QPointF corners[8] = {{18, 0}, {29, 7}, {36, 18}, {29, 29}, {18, 36}, {7, 29}, {0, 18}, {7, 7}};
    for (int i = 0; i < 8; ++i) {
        QQuickItem* dot = s->item(QStringLiteral("dot%1").arg(i));
        ASSERT_TRUE(dot) << i;
        EXPECT_EQ(rect_in(dot, busy), QRectF(corners[i], QSizeF(8, 8))) << i;
        EXPECT_EQ(dot->property("radius").toReal(), 4) << i;
    }
    struct Row {
        int step, lit, before, after;
    } rows[] = {{0, 0, 7, 1}, {1, 1, 0, 2},  {7, 7, 6, 0}, {8, 0, 7, 1},
                {9, 1, 0, 2}, {-1, 7, 6, 0}, {-9, 7, 6, 0}};
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const Row& r : rows) {
            busy->setProperty("step", r.step);
            for (int i = 0; i < 8; ++i) {
                const Pair want = i == r.lit                        ? c::accent
                                  : (i == r.before || i == r.after) ? c::danger_soft
                                                                    : c::track;
                EXPECT_EQ(color_of(s->item(QStringLiteral("dot%1").arg(i))), want.in(dark))
                    << "step " << r.step << " dot " << i;
            }
        }
    }
    busy->setProperty("size", 18);
    busy->setProperty("dot_size", 4);
    EXPECT_EQ(rect_in(s->item("dot1"), busy), QRectF(11.5, 2.5, 4, 4));
}

class TaskPanel : public WidgetTest {
protected:
    std::unique_ptr<SceneWindow> panel_scene() {
        return scene(R"(
            TaskStatePanel { objectName: "panel"; x: 10; y: 10; width: 390; height: 140
                title: "一键优化"; description: "立即整理进程工作集"; action_text: "立即优化"
                shortcut_hint: "双击 Alt"; icon: "spark"
                running_title: "正在优化..."; running_text: "正在释放可用内存"
                done_title: "优化完成"; done_text: "系统状态已更新" }
        )",
                     420, 180);
    }
    static QObject* loaded(SceneWindow& s, const char* loader) {
        QQuickItem* l = s.item(QString::fromLatin1(loader));
        return l ? l->property("item").value<QObject*>() : nullptr;
    }
};

TEST_F(TaskPanel, IdleRunningDoneAndTheClick) {
    auto s = panel_scene();
    ASSERT_TRUE(s->ok());
    QQuickItem* panel = s->item("panel");
    QSignalSpy clicks(panel, SIGNAL(clicked()));
    const char* badge_children[] = {"idle_icon", "running_ring", "done_icon"};
    const char* rows[] = {"idle_row", "running_row", "done_row"};
    struct State {
        bool running, done;
        int which;  // 0 idle, 1 running, 2 done
        const char* title;
        const char* text;
    } states[] = {
        {false, false, 0, "一键优化", "立即整理进程工作集"},
        {true, false, 1, "正在优化...", "正在释放可用内存"},
        {false, true, 2, "优化完成", "系统状态已更新"},
        {true, true, 2, "优化完成", "系统状态已更新"},  // done wins
    };
    for (const State& st : states) {
        panel->setProperty("running", st.running);
        panel->setProperty("done", st.done);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(loaded(*s, badge_children[i]) != nullptr, i == st.which) << badge_children[i];
            EXPECT_EQ(loaded(*s, rows[i]) != nullptr, i == st.which) << rows[i];
        }
        EXPECT_EQ(s->item("title")->property("text").toString(), QString::fromUtf8(st.title));
        EXPECT_EQ(s->item("description")->property("text").toString(), QString::fromUtf8(st.text));
        const int before = clicks.count();
        s->click(panel);
        s->click(panel, QPointF(30, 120));  // on the pills' line
        EXPECT_EQ(clicks.count() - before, st.which == 0 ? 2 : 0) << st.running << st.done;
        EXPECT_EQ(s->item("touch")->property("cursorShape").toInt(),
                  int(st.which == 0 ? Qt::PointingHandCursor : Qt::ArrowCursor));
    }
    panel->setProperty("running", false);
    panel->setProperty("done", false);
    // Idle geometry: badge at (16, 16); text column at x 74, W - 90 wide;
    // the pills at 0 and 90 in the bottom row.
    EXPECT_EQ(rect_in(s->item("badge"), panel), QRectF(16, 16, 44, 44));
    EXPECT_EQ(rect_in(s->item("text_column"), panel), QRectF(74, 16, 300, 108));
    EXPECT_EQ(rect_in(s->item("action_pill"), s->item("status_row")), QRectF(0, 0, 82, 28));
    EXPECT_EQ(rect_in(s->item("hint_pill"), s->item("status_row")), QRectF(90, 0, 84, 28));
    // 98 px of rows centred in the 108 px column: title at 5, status row at 75.
    EXPECT_EQ(rect_in(s->item("title"), s->item("text_column")).y(), 5);
    EXPECT_EQ(rect_in(s->item("status_row"), s->item("text_column")).y(), 75);
    // Done row: pill and note.
    panel->setProperty("done", true);
    EXPECT_EQ(rect_in(s->item("done_note"), s->item("status_row")).x(), 90);
    EXPECT_EQ(s->item("done_note")->property("text").toString(), QStringLiteral("状态已更新"));
}

TEST_F(TaskPanel, RunningBarAndPercentage) {
    auto s = panel_scene();
    ASSERT_TRUE(s->ok());
    QQuickItem* panel = s->item("panel");
    panel->setProperty("running", true);
    struct Row {
        double width, progress, track, fill;
        const char* text;
    } rows[] = {
        {390, 0.42, 248, 104.16, "42%"}, {390, 1.7, 248, 248, "100%"}, {390, 0, 248, 0, "0%"},
        {390, 0.125, 248, 31, "13%"},    {130, 0.5, 0, 0, "50%"},  // column 40: no track
    };
    for (const Row& r : rows) {
        panel->setProperty("width", r.width);
        panel->setProperty("progress", r.progress);
        QQuickItem* track = s->item("bar_track");
        QQuickItem* fill = s->item("bar_fill");
        QQuickItem* percent = s->item("bar_percent");
        ASSERT_TRUE(track && fill && percent);
        EXPECT_DOUBLE_EQ(track->width(), r.track) << r.progress;
        EXPECT_EQ(track->y(), 9);
        // drawn inside the 1 px border: 1 px in from the track's edges
        EXPECT_NEAR(fill->width(), std::max(0.0, std::min(r.fill - 1, r.track - 2)), 1e-9) << r.progress;
        EXPECT_EQ(fill->x(), 1);
        EXPECT_EQ(fill->height(), 8);
        EXPECT_EQ(percent->property("text").toString(), QString::fromLatin1(r.text));
        EXPECT_EQ(percent->x(), r.width - 90 - 46);
        EXPECT_EQ(percent->width(), 46);
        QObject* ring = s->item("running_ring")->property("item").value<QObject*>();
        ASSERT_TRUE(ring);
        EXPECT_DOUBLE_EQ(ring->property("progress").toDouble(), std::min(1.0, std::max(0.0, r.progress)));
        EXPECT_EQ(ring->property("radius_units").toDouble(), 36);
        EXPECT_EQ(ring->property("thickness").toDouble(), 3.5);
    }
}

TEST_F(TaskPanel, Tones) {
    auto s = panel_scene();
    ASSERT_TRUE(s->ok());
    QQuickItem* panel = s->item("panel");
    const Pair track_accent{"#222563eb", "#222563eb"}, track_success{"#221d9a6c", "#221d9a6c"};
    const Pair edge_accent{"#332563eb", "#332563eb"}, edge_success{"#331d9a6c", "#331d9a6c"};
    struct Row {
        int tone;
        Pair strong, hovered, pressed, idle_tile, bar_track, bar_edge;
    } rows[] = {
        {0, c::accent, c::accent_faint, c::accent_soft, c::accent_soft, track_accent, edge_accent},
        {1, c::success, c::success_soft, c::success_soft, c::success_soft, track_success, edge_success},
        // other tones keep the accent colouring; only the idle tile takes the tone
        {2, c::accent, c::accent_faint, c::accent_soft, c::warning_soft, track_accent, edge_accent},
        {3, c::accent, c::accent_faint, c::accent_soft, c::danger_soft, track_accent, edge_accent},
    };
    for (bool dark : {false, true}) {
        set_dark_theme(dark);
        for (const Row& r : rows) {
            const std::string what = "tone " + std::to_string(r.tone) + (dark ? " dark" : " light");
            panel->setProperty("tone", r.tone);
            panel->setProperty("running", false);
            panel->setProperty("done", false);
            s->leave();
            EXPECT_EQ(color_of(panel), c::surface.in(dark)) << what;
            EXPECT_EQ(border_color(panel), r.strong.in(dark)) << what;
            EXPECT_EQ(color_of(s->item("action_pill")), r.strong.in(dark)) << what;
            EXPECT_EQ(color_of(s->item("hint_pill")), c::surface_alt.in(dark)) << what;
            EXPECT_EQ(border_color(s->item("hint_pill")), c::border_strong.in(dark)) << what;
            QObject* tile = s->item("idle_icon")->property("item").value<QObject*>();
            EXPECT_EQ(color_of(tile), r.idle_tile.in(dark)) << what;
            s->hover(panel);
            EXPECT_EQ(color_of(panel), r.hovered.in(dark)) << what;
            s->press(panel);
            EXPECT_EQ(color_of(panel), r.pressed.in(dark)) << what;
            s->release_off();

            panel->setProperty("running", true);
            EXPECT_EQ(color_of(panel), r.pressed.in(dark)) << what;  // running: the tone tint
            EXPECT_EQ(color_of(s->item("badge")), QColor(0xff, 0xff, 0xff, 0xaa)) << what;
            EXPECT_EQ(color_of(s->item("bar_track")), r.bar_track.in(dark)) << what;
            EXPECT_EQ(border_color(s->item("bar_track")), r.bar_edge.in(dark)) << what;
            EXPECT_EQ(color_of(s->item("bar_percent")), r.strong.in(dark)) << what;
            QObject* ring = s->item("running_ring")->property("item").value<QObject*>();
            EXPECT_EQ(color_of(ring), r.strong.in(dark)) << what;

            panel->setProperty("done", true);  // done is green whatever the tone
            EXPECT_EQ(color_of(panel), c::success_soft.in(dark)) << what;
            EXPECT_EQ(border_color(panel), c::success.in(dark)) << what;
            EXPECT_EQ(color_of(s->item("badge")), c::success_soft.in(dark)) << what;
            EXPECT_EQ(color_of(s->item("done_pill")), c::success.in(dark)) << what;
            EXPECT_EQ(color_of(s->item("done_note")), c::success.in(dark)) << what;
        }
    }
}

}  // namespace
}  // namespace brenvo::test
