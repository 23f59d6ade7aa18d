#pragma once
// Shared by the widget tests: the theme's colours written out by value (so a
// widget that picks the wrong role fails), and readers for the colours and
// geometry of QML items.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

#include "qml_support.h"

namespace brenvo::test {

// A colour in the light and the dark theme.
struct Pair {
    const char* light;
    const char* dark;
    QColor in(bool dark_theme) const { return QColor(QString::fromLatin1(dark_theme ? dark : light)); }
};

namespace colour {
inline constexpr Pair accent{"#2563eb", "#60a5fa"};
inline constexpr Pair accent_soft{"#eaf1ff", "#1e3a5f"};
inline constexpr Pair accent_faint{"#f5f8ff", "#142741"};
inline constexpr Pair danger{"#d45a69", "#f18a98"};
inline constexpr Pair danger_soft{"#fdecef", "#4a2028"};
inline constexpr Pair border{"#e6edf4", "#263449"};
inline constexpr Pair border_strong{"#d7e1eb", "#33445b"};
inline constexpr Pair text_muted{"#64748b", "#a8b5c7"};
inline constexpr Pair track{"#eef2f6", "#223044"};
inline constexpr Pair surface{"#ffffff", "#111c2e"};
inline constexpr Pair hover{"#eef4f9", "#1c2a3d"};
inline constexpr Pair surface_alt{"#f7fafc", "#0f1728"};
inline constexpr Pair success{"#1d9a6c", "#55c59a"};
inline constexpr Pair success_soft{"#eaf8f1", "#143c2c"};
inline constexpr Pair text{"#142033", "#e6eef8"};
inline constexpr Pair text_faint{"#8a96a6", "#7e8ea3"};
inline constexpr Pair text_secondary{"#5b687a", "#b8c5d6"};
inline constexpr Pair warning{"#c78820", "#e7b85b"};
inline constexpr Pair warning_soft{"#fff4de", "#44321a"};
inline constexpr Pair white{"#ffffff", "#ffffff"};
inline constexpr Pair transparent{"#00000000", "#00000000"};
}  // namespace colour

// Sets the theme for the test's duration and back to light afterwards.
void set_dark_theme(bool dark);

QColor color_of(const QObject* item, const char* property = "color");
QColor border_color(const QObject* rect);
// Geometry of an item in the coordinates of `ancestor`.
QRectF rect_in(const QQuickItem* item, const QQuickItem* ancestor);

// The contrast ratio of two opaque colours by their relative luminance, as
// readability guidelines measure it: 1 for equal colours, 21 for black on
// white; a control's edge needs 3:1 to be found, a text 4.5:1 to be read.
double contrast(const QColor& a, const QColor& b);
// The largest contrast against `against` of any pixel of a window's picture
// inside `area` (window coordinates).
double strongest_contrast(const QImage& image, const QRectF& area, const QColor& against);

// Fixture of the widget tests: the pinned CJK font, one engine, the light
// theme, and no QML warning while a test runs.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A window with `body` as its content; fails the test when it does not load.
    std::unique_ptr<SceneWindow> scene(const QByteArray& body, int width = 640, int height = 480);

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<WarningCollector> warnings;
};

}  // namespace brenvo::test
