#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QQuickItem>
#include <string>
#include <vector>

#include "qml_support.h"
#include "test_paths.h"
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

// One outline of the source table (tests/fixtures/glyph_outlines.tsv), in
// drawing order; the entry without a name is the fallback.
struct Outline {
    int child = 0;
    QString name;
    double stroke = 0;
    bool filled = false;
    QString path;
};

std::vector<Outline> source_outlines() {
    std::vector<Outline> out;
    QFile file(QStringLiteral(BRENVO_FIXTURES_DIR "/glyph_outlines.tsv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList f = line.split('\t');
        EXPECT_EQ(f.size(), 5) << line.toStdString();
        if (f.size() != 5) continue;
        out.push_back({f[0].toInt(), f[1], f[2].toDouble(), f[3] == "1", f[4]});
    }
    return out;
}

// A path as its commands and numbers, so that a changed number, a lost
// segment or a swapped command shows, whatever the spacing.
struct PathTokens {
    QString commands;
    std::vector<double> numbers;
};

PathTokens tokens(const QString& path) {
    PathTokens t;
    for (const QString& word : path.split(' ', Qt::SkipEmptyParts)) {
        bool number = false;
        const double v = word.toDouble(&number);
        if (number) {
            t.numbers.push_back(v);
        } else {
            t.commands += word;
        }
    }
    return t;
}

void expect_same_path(const QString& drawn, const QString& source, const std::string& what) {
    const PathTokens a = tokens(drawn);
    const PathTokens b = tokens(source);
    EXPECT_EQ(a.commands, b.commands) << what;
    ASSERT_EQ(a.numbers.size(), b.numbers.size()) << what;
    for (std::size_t i = 0; i < a.numbers.size(); ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(a.numbers[i]), static_cast<float>(b.numbers[i]))
            << what << " number " << i;
}

// The objects a glyph draws with: its shape path and the SVG path in it.
QObject* find_by_class(QObject* root, const char* class_name) {
    for (QObject* child : root->findChildren<QObject*>()) {
        if (QByteArray(child->metaObject()->className()).startsWith(class_name)) return child;
    }
    return nullptr;
}

// What glyph `which` of `icon` paints: the path, the pen in pixels and the fill.
struct Drawn {
    bool shown = false;
    QString path;
    double pen_px = 0;
    bool filled = false;
};

Drawn drawn(QObject* icon, const char* which) {
    Drawn d;
    auto* g = qobject_cast<QQuickItem*>(glyph(icon, which));
    if (!g) return d;
    d.shown = g->isVisible();
    auto* shape = qobject_cast<QQuickItem*>(find_by_class(g, "QQuickShape"));
    QObject* shape_path = find_by_class(g, "QQuickShapePath");
    QObject* svg = find_by_class(g, "QQuickPathSvg");
    if (!shape || !shape_path || !svg) return d;
    d.path = svg->property("path").toString();
    d.pen_px = shape_path->property("strokeWidth").toDouble() * shape->scale();
    d.filled = shape_path->property("fillColor").value<QColor>().alpha() > 0;
    return d;
}

TEST(AppIcon, EveryGlyphDrawsItsSourceOutlineAndPen) {
    test::WarningCollector warnings;
    const std::vector<Outline> source = source_outlines();
    ASSERT_EQ(source.size(), 43u);
    auto engine = test::make_engine();
    // Every name, in table order; "settings" draws two outlines, the fallback
    // is what an empty name draws.
    for (std::size_t i = 0; i < source.size(); ++i) {
        const Outline& o = source[i];
        if (o.child == 10) continue;  // the second outline of "settings", checked with the first
        auto icon = make_icon(*engine, o.name);
        ASSERT_TRUE(icon) << o.child;
        EXPECT_EQ(icon->property("known").toBool(), !o.name.isEmpty()) << o.name.toStdString();
        const std::string what = "child " + std::to_string(o.child) + " " + o.name.toStdString();
        const Drawn first = drawn(icon.get(), "glyph0");
        EXPECT_TRUE(first.shown) << what;
        expect_same_path(first.path, o.path, what);
        EXPECT_NEAR(first.pen_px, o.stroke, 1e-9) << what << ": the pen keeps its width in pixels";
        EXPECT_EQ(first.filled, o.filled) << what;
        const Drawn second = drawn(icon.get(), "glyph1");
        if (o.child == 9) {
            const Outline& hub = source[i + 1];
            ASSERT_EQ(hub.child, 10);
            EXPECT_TRUE(second.shown) << "settings draws its hub";
            expect_same_path(second.path, hub.path, "child 10 settings");
            EXPECT_NEAR(second.pen_px, hub.stroke, 1e-9);
            EXPECT_TRUE(second.filled);
        } else {
            EXPECT_FALSE(second.shown) << what;
        }
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST(AppIcon, ANameOffByCaseOrBlankDrawsTheFallback) {
    const std::vector<Outline> source = source_outlines();
    ASSERT_FALSE(source.empty());
    const Outline& fallback = source.back();
    ASSERT_TRUE(fallback.name.isEmpty());
    auto engine = test::make_engine();
    for (const char* name : {"", "Overview", "sort_up", "close ", " close", "SETTINGS"}) {
        auto icon = make_icon(*engine, name);
        ASSERT_TRUE(icon);
        EXPECT_FALSE(icon->property("known").toBool()) << name;
        const Drawn d = drawn(icon.get(), "glyph0");
        expect_same_path(d.path, fallback.path, std::string("fallback for '") + name + "'");
        EXPECT_NEAR(d.pen_px, fallback.stroke, 1e-9) << name;
        EXPECT_FALSE(drawn(icon.get(), "glyph1").shown) << name;
    }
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
