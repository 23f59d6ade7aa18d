#include "widget_support.h"

#include <algorithm>
#include <cmath>

#include "theme/theme.h"

namespace brenvo::test {

void set_dark_theme(bool dark) {
    if (auto* theme = ui::ThemeGlobal::instance()) theme->set_dark(dark);
}

QColor color_of(const QObject* item, const char* property) {
    return item ? item->property(property).value<QColor>() : QColor();
}

QColor border_color(const QObject* rect) {
    if (!rect) return QColor();
    const QObject* pen = rect->property("border").value<QObject*>();
    return pen ? pen->property("color").value<QColor>() : QColor();
}

QRectF rect_in(const QQuickItem* item, const QQuickItem* ancestor) {
    return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
}

double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongest_contrast(const QImage& image, const QRectF& area, const QColor& against) {
    const qreal dpr = image.devicePixelRatio();
    const QRect px = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect() & image.rect();
    double best = 1;
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), against));
    return best;
}

void WidgetTest::SetUp() {
    ASSERT_EQ(pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"))
        << "the widget tests measure with this font";
    engine = make_engine();
    warnings = std::make_unique<WarningCollector>();
}

void WidgetTest::TearDown() {
    set_dark_theme(false);
    engine.reset();
    const QStringList seen = warnings->warnings();
    warnings.reset();
    EXPECT_TRUE(seen.isEmpty()) << seen.join('\n').toStdString();
}

std::unique_ptr<SceneWindow> WidgetTest::scene(const QByteArray& body, int width, int height) {
    auto s = std::make_unique<SceneWindow>(*engine, body, width, height);
    EXPECT_TRUE(s->ok()) << s->errors().toStdString();
    return s;
}

}  // namespace brenvo::test
