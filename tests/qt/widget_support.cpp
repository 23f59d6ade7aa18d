#include "widget_support.h"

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
