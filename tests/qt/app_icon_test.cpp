#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSet>

#include "qml_support.h"
#include "theme/theme.h"

namespace brenvo {
namespace {

std::unique_ptr<QObject> make_icon(QQmlEngine& engine, const QString& name, int w = 22, int h = 22) {
    QByteArray qml =
        QStringLiteral("import QtQuick\nimport Brenvo\nAppIcon { name: \"%1\"; width: %2; height: %3 }")
            .arg(name)
            .arg(w)
            .arg(h)
            .toUtf8();
    QStringList errors;
    auto obj = test::create_qml(engine, qml, &errors);
    EXPECT_TRUE(obj) << errors.join('\n').toStdString();
    return obj;
}

QObject* glyph(QObject* icon, const char* which) {
    return icon->findChild<QObject*>(which);
}

TEST(AppIcon, KnownNamesFallbackAndTwoOutlinesForSettings) {
    test::WarningCollector warnings;
    auto engine = test::make_engine();
    struct Case {
        QString name;
        bool known;
        bool second;
        QString first_path_start;
    } cases[] = {
        {"overview", true, false, "M 4.5 4.5"}, {"settings", true, true, "M 15.1296 21.8584"},
        {"", false, false, "M 5 7.5"},          {"Overview", false, false, "M 5 7.5"},
        {"sort_up", false, false, "M 5 7.5"},   {"close ", false, false, "M 5 7.5"},
        {"power", true, false, "M 12 4.2"},
    };
    for (const auto& c : cases) {
        auto icon = make_icon(*engine, c.name);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->property("known").toBool(), c.known) << c.name.toStdString();
        auto* g1 = glyph(icon.get(), "glyph1");
        ASSERT_TRUE(g1);
        EXPECT_EQ(g1->property("visible").toBool(), c.second) << c.name.toStdString();
        QVariant outline = glyph(icon.get(), "glyph0")->property("outline");
        QString path = outline.toMap().value("path").toString();
        EXPECT_TRUE(path.startsWith(c.first_path_start)) << c.name.toStdString() << " " << path.toStdString();
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST(AppIcon, EveryNamedGlyphHasItsOwnOutline) {
    const char* names[] = {"overview",  "spark",    "broom",    "box",    "wrench",   "globe", "server",
                           "logs",      "settings", "font",     "hosts",  "panel",    "disk",  "task",
                           "startup",   "services", "apps",     "device", "schedule", "env",   "memory",
                           "shield",    "refresh",  "back",     "check",  "close",    "save",  "sort-up",
                           "sort-down", "nodes",    "folder",   "copy",   "info",     "trash", "chevron-down",
                           "key",       "help",     "feedback", "sun",    "moon",     "power"};
    auto engine = test::make_engine();
    auto fallback = make_icon(*engine, "");
    QString fallback_path =
        glyph(fallback.get(), "glyph0")->property("outline").toMap().value("path").toString();
    QSet<QString> seen;
    for (const char* n : names) {
        auto icon = make_icon(*engine, n);
        ASSERT_TRUE(icon);
        EXPECT_TRUE(icon->property("known").toBool()) << n;
        QVariantMap outline = glyph(icon.get(), "glyph0")->property("outline").toMap();
        QString path = outline.value("path").toString();
        EXPECT_TRUE(path.startsWith("M ")) << n;
        EXPECT_GT(outline.value("stroke").toDouble(), 0.0) << n;
        // "box" and the fallback are the same hexagon by design; all others differ.
        if (QString(n) != "box") EXPECT_NE(path, fallback_path) << n;
        seen.insert(path);
    }
    EXPECT_EQ(seen.size(), 41);  // 41 names, each its own first outline
}

TEST(AppIcon, FitsTheViewBoxIntoTheBoxLessThePen) {
    auto engine = test::make_engine();
    auto icon = make_icon(*engine, "check");  // pen 1.6
    ASSERT_TRUE(icon);
    EXPECT_NEAR(glyph(icon.get(), "glyph0")->property("fit").toDouble(), 20.4 / 24, 1e-6);
    auto wide = make_icon(*engine, "check", 40, 20);
    EXPECT_NEAR(glyph(wide.get(), "glyph0")->property("fit").toDouble(), 18.4 / 24, 1e-6);
}

TEST(AppIcon, DefaultColourFollowsTheTheme) {
    auto engine = test::make_engine();
    auto icon = make_icon(*engine, "check");
    ASSERT_TRUE(icon);
    auto* theme = ui::ThemeGlobal::instance();
    ASSERT_TRUE(theme);
    bool was = theme->dark();
    theme->set_dark(false);
    EXPECT_EQ(icon->property("color").value<QColor>(), QColor("#5b687a"));
    theme->set_dark(true);
    EXPECT_EQ(icon->property("color").value<QColor>(), QColor("#b8c5d6"));
    theme->set_dark(was);
}

}  // namespace
}  // namespace brenvo

namespace brenvo {
namespace {

TEST(AppLogo, DefaultsTo20PixelsAndLoadsTheImage) {
    test::WarningCollector warnings;
    auto engine = test::make_engine();
    QStringList errors;
    auto logo = test::create_qml(*engine, "import QtQuick\nimport Brenvo\nAppLogo {}", &errors);
    ASSERT_TRUE(logo) << errors.join('\n').toStdString();
    EXPECT_EQ(logo->property("width").toReal(), 20.0);
    EXPECT_EQ(logo->property("height").toReal(), 20.0);
    EXPECT_TRUE(test::pump_until([&] { return logo->property("status").toInt() != 2; }));  // 2: Loading
    EXPECT_EQ(logo->property("status").toInt(), 1);                                        // 1: Ready
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace brenvo
