// The rounded edges and the window-control glyphs, drawn by our own path
// item, against the same outlines drawn by the toolkit's vector shapes (which
// drew them before): rendered offscreen by the software renderer, every pixel
// of the window must be the same, in both themes and every pointer state.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "icons/glyph_item.h"
#include "qml_support.h"
#include "theme/theme.h"
#include "widget_support.h"

namespace brenvo::ui {
namespace {

// The rounded edge as the shapes module drew it.
constexpr char kShapeEdge[] = R"(
    component ShapeEdge: Item {
        id: edge
        property real corner_radius: 0
        property color outside_color: "transparent"
        property color border_color: "transparent"
        property real border_width: 0
        readonly property real r: Math.max(0, Math.min(edge.corner_radius, edge.width / 2, edge.height / 2))
        z: 1
        Shape {
            anchors.fill: parent
            visible: edge.r > 0
            antialiasing: true
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillColor: edge.outside_color
                PathSvg {
                    path: {
                        const r = edge.r, w = edge.width, h = edge.height;
                        const arc = " A " + r + " " + r + " 0 0 0 ";
                        return "M 0 0 L " + r + " 0" + arc + "0 " + r + " Z"
                            + " M " + w + " 0 L " + w + " " + r + arc + (w - r) + " 0 Z"
                            + " M " + w + " " + h + " L " + (w - r) + " " + h + arc + w + " " + (h - r) + " Z"
                            + " M 0 " + h + " L 0 " + (h - r) + arc + r + " " + h + " Z";
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            visible: edge.border_width > 0
            color: "transparent"
            radius: edge.r
            border.width: edge.border_width
            border.color: edge.border_color
        }
    }
)";

// The window control as the shapes module drew its glyph.
constexpr char kShapeControl[] = R"(
    component ShapeControl: Rectangle {
        id: root
        property string name: ""
        property bool danger: false
        readonly property color glyph_color: root.danger && touch.containsMouse ? "#ffffff" : Theme.text_secondary
        readonly property string glyph_path: {
            switch (root.name) {
            case "minimize": return "M 1 5 L 9 5";
            case "maximize": return "M 1.5 1.5 L 8.5 1.5 L 8.5 8.5 L 1.5 8.5 Z";
            case "restore": return "M 3.2 1.5 L 8.5 1.5 L 8.5 6.8 M 6.8 3.2 L 1.5 3.2 L 1.5 8.5 L 6.8 8.5 Z";
            case "close": return "M 2 2 L 8 8 M 8 2 L 2 8";
            }
            return "";
        }
        implicitWidth: Sizes.window_button_width
        implicitHeight: Sizes.title_bar_height
        color: touch.pressed ? (root.danger ? "#e16a78" : Theme.border)
                             : touch.containsMouse ? (root.danger ? "#f06e7c" : Theme.hover) : "transparent"
        Item {
            x: (Sizes.window_button_width - 12) / 2
            y: (Sizes.title_bar_height - 12) / 2
            width: 12
            height: 12
            Shape {
                visible: root.glyph_path !== ""
                x: 0.6
                y: 0.6
                width: 10
                height: 10
                scale: 1.08
                transformOrigin: Item.TopLeft
                ShapePath {
                    strokeWidth: 1.2 / 1.08
                    strokeColor: root.glyph_color
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: root.glyph_path }
                }
            }
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
        }
    }
)";

struct Difference {
    int pixels = 0;
    QPoint first{-1, -1};
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size()) return {a.width() * a.height(), {0, 0}};
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (d.pixels++ == 0) d.first = QPoint(x, y);
        }
    }
    return d;
}

std::string describe(const Difference& d, const QImage& ours, const QImage& reference) {
    if (d.pixels == 0) return "same";
    return std::to_string(d.pixels) + " pixels differ, the first at (" + std::to_string(d.first.x()) + ", " +
           std::to_string(d.first.y()) +
           "): " + ours.pixelColor(d.first).name(QColor::HexArgb).toStdString() + " against the shape's " +
           reference.pixelColor(d.first).name(QColor::HexArgb).toStdString();
}

class VectorPathPixels : public test::WidgetTest {
protected:
    void SetUp() override {
        test::WidgetTest::SetUp();
        // The engine makes its Theme with the first window that reads it.
        first_ = show("", {10, 10});
        theme = ThemeGlobal::instance();
        ASSERT_NE(theme, nullptr);
    }
    void TearDown() override {
        first_.reset();
        test::WidgetTest::TearDown();
    }
    // A shown window of `size` in the theme's window colour holding `body`;
    // the reference components are declared in every one.
    std::unique_ptr<QObject> show(const QByteArray& body, QSize size) {
        const QByteArray qml = QByteArray("import QtQuick\nimport QtQuick.Shapes\nimport Brenvo\n") +
                               "Window { visible: true; color: Theme.window_background; width: " +
                               QByteArray::number(size.width()) +
                               "; height: " + QByteArray::number(size.height()) + "\n" + kShapeEdge +
                               kShapeControl + body + "\n}\n";
        QStringList errors;
        std::unique_ptr<QObject> root = test::create_qml(*engine, qml, &errors);
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        EXPECT_NE(window, nullptr) << errors.join('\n').toStdString();
        if (!window || !QTest::qWaitForWindowExposed(window)) return nullptr;
        return root;
    }
    static QQuickWindow* window_of(const std::unique_ptr<QObject>& root) {
        return qobject_cast<QQuickWindow*>(root.get());
    }

    ThemeGlobal* theme = nullptr;

private:
    std::unique_ptr<QObject> first_;
};

TEST_F(VectorPathPixels, RoundedEdgesMatchTheShapesAtEveryRadiusTheWindowUses) {
    struct Case {
        const char* what;
        QRectF box;
        int radius;
        const char* outside;
        int border;
        QSize window;
    };
    const Case cases[] = {
        {"window", {0, 0, 1000, 700}, 14, "window_background", 0, {1000, 700}},
        {"window at the minimum size", {0, 0, 900, 660}, 14, "window_background", 0, {900, 660}},
        {"sidebar", {12, 48, 232, 640}, 22, "window_background", 1, {1000, 700}},
        {"main panel", {258, 48, 730, 640}, 22, "window_background", 1, {1000, 700}},
        {"card in a page, off the pixel grid",
         {272.5, 120.25, 455.5, 201.75},
         22,
         "surface_alt",
         1,
         {1000, 700}},
        {"maximised window", {0, 0, 1600, 1000}, 0, "window_background", 0, {1600, 1000}},
        {"maximised panel", {8, 44, 232, 948}, 0, "window_background", 1, {1600, 1000}},
    };
    for (bool dark : {false, true}) {
        theme->set_dark(dark);
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (dark ? ", dark" : ", light");
            // A surface whose content paints into its corners, under its edge.
            auto scene = [&](const char* edge) {
                return QByteArray("Rectangle { x: ") + QByteArray::number(c.box.x()) +
                       "; y: " + QByteArray::number(c.box.y()) +
                       "; width: " + QByteArray::number(c.box.width()) +
                       "; height: " + QByteArray::number(c.box.height()) +
                       "; color: Theme.panel\n"
                       "  Rectangle { anchors.fill: parent; anchors.margins: 1; color: '#d45a69' }\n  " +
                       edge + " { anchors.fill: parent; corner_radius: " + QByteArray::number(c.radius) +
                       "; outside_color: Theme." + c.outside +
                       "; border_color: Theme.border; border_width: " + QByteArray::number(c.border) +
                       " }\n}";
            };
            auto ours = show(scene("RoundedEdge"), c.window);
            auto reference = show(scene("ShapeEdge"), c.window);
            ASSERT_TRUE(ours && reference) << what;
            const QImage mine = window_of(ours)->grabWindow();
            const QImage shapes = window_of(reference)->grabWindow();
            ASSERT_EQ(mine.size(), c.window) << what;
            const Difference d = compare(mine, shapes);
            EXPECT_EQ(d.pixels, 0) << what << ": " << describe(d, mine, shapes);
            if (c.radius > 0) {
                // The comparison means something only where a corner is drawn.
                const QPoint corner = c.box.topLeft().toPoint() + QPoint(1, 1);
                EXPECT_EQ(shapes.pixelColor(corner), theme->color(c.outside))
                    << what << ": the reference masks its corner";
            }
        }
    }
}

TEST_F(VectorPathPixels, WindowGlyphsMatchTheShapesInEveryLook) {
    enum class Pointer { idle, hovered, pressed };
    for (bool dark : {false, true}) {
        theme->set_dark(dark);
        for (const char* name : {"minimize", "maximize", "restore", "close"}) {
            for (bool danger : {false, true}) {
                for (Pointer pointer : {Pointer::idle, Pointer::hovered, Pointer::pressed}) {
                    const std::string what = std::string(name) + (danger ? ", danger" : "") +
                                             (pointer == Pointer::idle      ? ", idle"
                                              : pointer == Pointer::hovered ? ", hovered"
                                                                            : ", pressed") +
                                             (dark ? ", dark" : ", light");
                    // In a strip of the title bar, where the controls stand.
                    auto scene = [&](const char* control) {
                        return QByteArray("Rectangle { width: 60; height: 40; color: Theme.panel\n  ") +
                               control +
                               " { objectName: 'control'; x: 7; y: 2; width: 46; height: 36; name: '" + name +
                               "'; danger: " + (danger ? "true" : "false") + " }\n}";
                    };
                    auto ours = show(scene("WindowControlIcon"), {60, 40});
                    auto reference = show(scene("ShapeControl"), {60, 40});
                    ASSERT_TRUE(ours && reference) << what;
                    QImage images[2];
                    int at = 0;
                    for (QQuickWindow* window : {window_of(ours), window_of(reference)}) {
                        const QPoint centre(30, 20);
                        // A new window takes the hover of wherever the
                        // pointer was left: first out of it (two steps, as
                        // a move to where the pointer already is is
                        // dropped), then in.
                        QTest::mouseMove(window, QPoint(-20, -20));
                        QTest::mouseMove(window, QPoint(-21, -21));
                        if (pointer != Pointer::idle) {
                            QTest::mouseMove(window, centre + QPoint(1, 1));
                            QTest::mouseMove(window, centre);
                        }
                        if (pointer == Pointer::pressed)
                            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
                        images[at++] = window->grabWindow();
                        if (pointer == Pointer::pressed)
                            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
                    }
                    const Difference d = compare(images[0], images[1]);
                    EXPECT_EQ(d.pixels, 0) << what << ": " << describe(d, images[0], images[1]);
                    // The look compared is the one named, and its glyph is
                    // there: the middle of the glyph box is inked.
                    const QColor background = images[1].pixelColor(9, 4);
                    const QColor look = pointer == Pointer::idle ? theme->color("panel")
                                        : pointer == Pointer::hovered
                                            ? (danger ? QColor("#f06e7c") : theme->color("hover"))
                                            : (danger ? QColor("#e16a78") : theme->color("border"));
                    EXPECT_EQ(background, look) << what;
                    int inked = 0;
                    for (int y = 14; y < 26; ++y)
                        for (int x = 24; x < 36; ++x) inked += images[1].pixelColor(x, y) != background;
                    EXPECT_GT(inked, 8) << what << ": the reference draws its glyph";
                }
            }
        }
    }
}

// The renderer hands a node that its clipping container hides whole an
// empty region to repaint: a vector shape took that for no clip at all and
// drew over whatever lay at its place, outside the container.
TEST_F(VectorPathPixels, DrawsOnlyInsideItsClippingContainer) {
    struct Case {
        const char* what;
        int y;
        bool inked_inside;
    } cases[] = {
        {"inside the clip", 20, true},
        {"across the clip's edge", 80, true},
        {"wholly outside the clip", 150, false},
    };
    for (const Case& c : cases) {
        const QByteArray body = "Item { width: 100; height: 100; clip: true\n  VectorPath { x: 10; y: " +
                                QByteArray::number(c.y) +
                                "; width: 40; height: 40; fill_color: '#ff0000'\n"
                                "    outline: 'M 0 0 L 40 0 L 40 40 L 0 40 Z' }\n}";
        auto scene = show(body, {300, 300});
        ASSERT_TRUE(scene) << c.what;
        const QImage image = window_of(scene)->grabWindow();
        const QColor red(0xff, 0, 0);
        // Rows of the outline's middle column above and below y = 100.
        auto inked = [&](int from, int to) {
            for (int y = std::max(from, 0); y < std::min(to, image.height()); ++y)
                if (image.pixelColor(30, y) == red) return true;
            return false;
        };
        EXPECT_EQ(inked(c.y, 100), c.inked_inside) << c.what;
        EXPECT_FALSE(inked(100, c.y + 40)) << c.what;
    }
}

// An ellipse without width or height makes SVG's arc a straight line. The
// corner masks of a maximised window have radius 0: worked out as arcs, their
// corners divide by zero, and the arc's pieces are counted from a number
// that is not one.
TEST(GlyphOutlineArc, ArcsWithoutARadiusAreStraightLinesAndArcsToTheirStartAreNothing) {
    struct Case {
        const char* outline;
        std::vector<QPointF> points;
    } cases[] = {
        {"M 0 0 A 0 4 0 0 1 10 0", {{0, 0}, {10, 0}}},
        {"M 0 0 A 4 0 0 1 1 10 0", {{0, 0}, {10, 0}}},
        // A maximised window's top-right corner mask: a point.
        {"M 900 0 L 900 0 A 0 0 0 0 0 900 0 Z", {{900, 0}}},
        // An arc back to where it starts is no arc at all, as SVG has it;
        // worked out, its centre is a division by zero.
        {"M 4 4 A 3 3 0 1 1 4 4", {{4, 4}}},
        {"M 4 4 A 3 3 0 1 1 4 4 L 8 4", {{4, 4}, {8, 4}}},
    };
    for (const Case& c : cases) {
        const QPainterPath path = parse_glyph_outline(QString::fromLatin1(c.outline));
        std::vector<QPointF> points;
        for (int i = 0; i < path.elementCount(); ++i) points.emplace_back(path.elementAt(i));
        EXPECT_EQ(points, c.points) << c.outline;
    }
}

}  // namespace
}  // namespace brenvo::ui
