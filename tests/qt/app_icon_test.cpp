#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineF>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pictures/logo.h"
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

// A black AppIcon of `side` pixels, `at` pixels from the scene's corner.
QByteArray black_icon_at(int side, int at) {
    return QByteArray("AppIcon { objectName: 'icon'; x: ") + QByteArray::number(at) +
           "; y: " + QByteArray::number(at) + "; width: " + QByteArray::number(side) +
           "; height: " + QByteArray::number(side) + "; color: '#000000' }";
}

std::vector<Outline> source_outlines() {
    std::vector<Outline> out;
    QFile file(QString::fromUtf8(test_paths::fixtures_dir) + QStringLiteral("/glyph_outlines.tsv"));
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
    d.path = g->property("path").toString();
    d.pen_px = g->property("stroke").toDouble();
    d.filled = g->property("filled").toBool();
    return d;
}

// Points along an outline, in view-box units, at most `step` apart: the
// outline's own lines and curves, evaluated here from the table's numbers.
// Each sub-path is kept apart, so a dot (a sub-path 0.1 long) is one entry.
std::vector<std::vector<QPointF>> sample_outline(const QString& path, double step) {
    std::vector<std::vector<QPointF>> out;
    const QStringList w = path.split(' ', Qt::SkipEmptyParts);
    QPointF current, start;
    auto num = [&](qsizetype& i) { return w[i++].toDouble(); };
    auto pt = [&](qsizetype& i) {
        const double x = num(i);
        return QPointF(x, num(i));
    };
    auto add_curve = [&](const std::function<QPointF(double)>& at, double rough_length) {
        const int n = std::max(1, static_cast<int>(std::ceil(rough_length / step)));
        for (int k = 1; k <= n; ++k) out.back().push_back(at(double(k) / n));
    };
    for (qsizetype i = 0; i < w.size();) {
        const QString c = w[i++];
        if (c == "M") {
            current = start = pt(i);
            out.push_back({current});
        } else if (c == "L" || c == "Z") {
            const QPointF a = current, b = c == "L" ? pt(i) : start;
            add_curve([&](double t) { return a + (b - a) * t; }, QLineF(a, b).length());
            current = b;
        } else if (c == "Q") {
            const QPointF a = current, q = pt(i), b = pt(i);
            add_curve([&](double t) { return (1 - t) * (1 - t) * a + 2 * (1 - t) * t * q + t * t * b; },
                      QLineF(a, q).length() + QLineF(q, b).length());
            current = b;
        } else if (c == "C") {
            const QPointF a = current, p1 = pt(i), p2 = pt(i), b = pt(i);
            add_curve(
                [&](double t) {
                    const double u = 1 - t;
                    return u * u * u * a + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * b;
                },
                QLineF(a, p1).length() + QLineF(p1, p2).length() + QLineF(p2, b).length());
            current = b;
        } else {
            ADD_FAILURE() << "unknown path command " << c.toStdString();
            break;
        }
    }
    return out;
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

// Every glyph on the screen, against its outline table: each glyph is drawn
// black on white at 96 px and grabbed. Every point of every sub-path (each
// dot's centre included) must be inked, and nothing may be inked farther
// from the outline than the pen reaches. A glyph that loses a sub-path, moves
// a point or draws elsewhere fails here whatever its path text says.
TEST(AppIcon, EveryGlyphInksItsOutlineAndNothingElse) {
    test::WarningCollector warnings;
    const std::vector<Outline> source = source_outlines();
    ASSERT_EQ(source.size(), 43u);
    auto engine = test::make_engine();
    const int side = 96, at = 12;
    test::SceneWindow scene(*engine, black_icon_at(side, at), side + 2 * at, side + 2 * at);
    ASSERT_TRUE(scene.ok()) << scene.errors().toStdString();
    QQuickItem* icon = scene.item(QStringLiteral("icon"));
    ASSERT_NE(icon, nullptr);
    for (std::size_t i = 0; i < source.size(); ++i) {
        const Outline& o = source[i];
        if (o.child == 10) continue;  // drawn with child 9
        std::vector<const Outline*> parts{&o};
        if (o.child == 9) parts.push_back(&source[i + 1]);
        icon->setProperty("name", o.name.isEmpty() ? QStringLiteral("no such glyph") : o.name);
        scene.settle();
        const QImage image = scene.grab().convertToFormat(QImage::Format_RGB32);
        const double dpr = image.devicePixelRatio();
        auto ink = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0;
            return 255 - qGray(image.pixel(x, y));
        };
        const std::string what = "child " + std::to_string(o.child) + " '" + o.name.toStdString() + "'";
        std::vector<QPointF> all;  // device pixels
        for (const Outline* part : parts) {
            const double fit = (side - part->stroke) / 24;
            const double offset = at + (side - 24 * fit) / 2;
            int missing = 0;
            std::string first_missing;
            for (const auto& sub : sample_outline(part->path, 0.1)) {
                for (const QPointF& v : sub) {
                    const QPointF p = (QPointF(offset, offset) + v * fit) * dpr;
                    all.push_back(p);
                    // The pen is 1.45 px or more wide, centred on the point:
                    // the pixel under the point is well covered. The gear's
                    // thin pen edges a filled band: a pixel beside the point,
                    // on the band's side, is inked.
                    const int x = static_cast<int>(std::floor(p.x())),
                              y = static_cast<int>(std::floor(p.y()));
                    int best = ink(x, y);
                    if (part->filled)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) best = std::max(best, ink(x + dx, y + dy));
                    if (best < 90) {
                        if (missing++ == 0)
                            first_missing = "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ")";
                    }
                }
            }
            EXPECT_EQ(missing, 0) << what << ": outline points without ink, the first at " << first_missing;
        }
        if (o.filled) continue;  // the gear's band is filled: ink inside it is right
        const double reach = (o.stroke / 2 + 1.5) * dpr;
        int stray = 0;
        QPoint first_stray;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (ink(x, y) < 100) continue;
                const QPointF c(x + 0.5, y + 0.5);
                bool near = false;
                for (const QPointF& p : all)
                    if (QLineF(c, p).length() <= reach) {
                        near = true;
                        break;
                    }
                if (!near && stray++ == 0) first_stray = {x, y};
            }
        EXPECT_EQ(stray, 0) << what << ": ink away from the outline, the first at " << first_stray.x() << ","
                            << first_stray.y();
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// The dots of a glyph (the node dots, the dot of "info") are sub-paths of
// no length, drawn by the pen's round caps alone: at the sizes the rows and
// tiles use they must still show, each as a dark spot of its own.
TEST(AppIcon, DotsShowAtTheSizesRowsUse) {
    const std::vector<Outline> source = source_outlines();
    auto engine = test::make_engine();
    // $BRENVO_SHOTS_DIR, when set, gets each drawn glyph for people to look at.
    const QString shots = QString::fromLocal8Bit(qgetenv("BRENVO_SHOTS_DIR"));
    int dots_seen = 0;
    for (int side : {16, 20, 22}) {
        const int at = 4;
        test::SceneWindow scene(*engine, black_icon_at(side, at), side + 2 * at, side + 2 * at);
        ASSERT_TRUE(scene.ok()) << scene.errors().toStdString();
        QQuickItem* icon = scene.item(QStringLiteral("icon"));
        for (const Outline& o : source) {
            if (o.name.isEmpty() || o.filled) continue;
            std::vector<QPointF> dots;
            for (const auto& sub : sample_outline(o.path, 0.05)) {
                QRectF extent;
                for (const QPointF& v : sub) extent |= QRectF(v, QSizeF(0.001, 0.001));
                if (extent.width() < 0.5 && extent.height() < 0.5) dots.push_back(extent.center());
            }
            if (dots.empty()) continue;
            icon->setProperty("name", o.name);
            scene.settle();
            const QImage image = scene.grab().convertToFormat(QImage::Format_RGB32);
            if (!shots.isEmpty())
                image.save(QStringLiteral("%1/glyph-%2-%3.png").arg(shots, o.name).arg(side));
            const double dpr = image.devicePixelRatio();
            const double fit = (side - o.stroke) / 24;
            const double offset = at + (side - 24 * fit) / 2;
            for (const QPointF& dot : dots) {
                ++dots_seen;
                const QPointF p = (QPointF(offset, offset) + dot * fit) * dpr;
                const int x = static_cast<int>(std::floor(p.x())), y = static_cast<int>(std::floor(p.y()));
                int total = 0, darkest = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int ink = 255 - qGray(image.pixel(x + dx, y + dy));
                        total += ink;
                        darkest = std::max(darkest, ink);
                    }
                // A 1.45 px round dot covers about 1.65 px^2 of the nine
                // pixels, and one of them wholly: a dot, not a grey smudge.
                EXPECT_GE(total, 255) << o.name.toStdString() << " at " << side << " px: the dot at ("
                                      << dot.x() << ", " << dot.y() << ") carries " << total << " of ink";
                EXPECT_GE(darkest, 230) << o.name.toStdString() << " at " << side << " px: the dot at ("
                                        << dot.x() << ", " << dot.y() << ") is no darker than " << darkest;
            }
        }
    }
    EXPECT_GE(dots_seen, 3 * 4) << "the node dots and the dot of info, at each size";
}

// Nearly every icon draws one outline; only a name of two makes the second
// glyph at all, and a name changing to one of a single outline takes it away.
TEST(AppIcon, OnlyANameOfTwoOutlinesMakesTheSecondGlyph) {
    auto engine = test::make_engine();
    for (const char* name : {"close", "refresh", "", "unknown-name"}) {
        auto icon = make_icon(*engine, name);
        ASSERT_TRUE(icon);
        EXPECT_EQ(glyph(icon.get(), "glyph1"), nullptr) << name;
    }
    auto icon = make_icon(*engine, "close");
    ASSERT_TRUE(icon);
    icon->setProperty("name", QStringLiteral("settings"));
    const Drawn hub = drawn(icon.get(), "glyph1");
    EXPECT_TRUE(hub.shown);
    EXPECT_TRUE(hub.filled) << "the hub over the gear";
    QPointer<QObject> second = glyph(icon.get(), "glyph1");
    icon->setProperty("name", QStringLiteral("refresh"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull()) << "gone with the name's second outline";
    EXPECT_EQ(glyph(icon.get(), "glyph1"), nullptr);
}

// A row of a list is made in steps between frames, so on a busy machine a
// glyph of an icon can bind while the icon's own outlines have no value yet,
// and the second glyph's Loader may have made its glyph before its own
// condition ran. The icon as it reads then (its file with the outlines held
// at no value, and that Loader at its default, active) draws nothing and
// reports nothing, whatever its name.
TEST(AppIcon, AnIconWhoseOutlinesHaveNoValueYetDrawsNothingAndReportsNothing) {
    QFile file(QStringLiteral(":/Brenvo/icons/AppIcon.qml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray source = file.readAll();
    const QByteArray binding = "readonly property var outlines: Glyphs.outlinesFor(name)";
    ASSERT_EQ(source.count(binding), 1) << "the icon's outlines are no longer one binding";
    const QRegularExpression condition(QStringLiteral("\\n\\s*active:[^\\n]*"));
    ASSERT_EQ(QString::fromUtf8(source).count(condition), 1)
        << "the second glyph's Loader has no one condition";
    auto engine = test::make_engine();
    for (const bool loader_at_default : {false, true}) {
        QString text = QString::fromUtf8(source);
        text.replace(QString::fromUtf8(binding), QStringLiteral("readonly property var outlines: undefined"));
        if (loader_at_default) text.replace(condition, QString());
        QQmlComponent half_made(engine.get());
        // Beside the icon's own file, so that it finds the same imports.
        half_made.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/Brenvo/icons/HalfMadeIcon.qml")));
        ASSERT_TRUE(half_made.isReady()) << half_made.errorString().toStdString();
        for (const char* name : {"settings", "close", ""}) {
            SCOPED_TRACE(std::string(name) + (loader_at_default ? ", the Loader at its default" : ""));
            test::WarningCollector warnings;
            std::unique_ptr<QObject> icon(
                half_made.createWithInitialProperties({{QStringLiteral("name"), QString::fromUtf8(name)},
                                                       {QStringLiteral("width"), 22},
                                                       {QStringLiteral("height"), 22}}));
            ASSERT_TRUE(icon);
            QCoreApplication::processEvents();
            EXPECT_TRUE(drawn(icon.get(), "glyph0").path.isEmpty());
            EXPECT_EQ(glyph(icon.get(), "glyph1") != nullptr, loader_at_default);
            EXPECT_TRUE(drawn(icon.get(), "glyph1").path.isEmpty());
            EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
        }
    }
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

// The logo comes decoded from the process's one image, not read as a file
// by each item: it must still draw exactly what the file drew, at each size
// the window shows it, on light and dark.
TEST(AppLogo, DrawsWhatTheLogoFileDraws) {
    test::WarningCollector warnings;
    auto engine = test::make_engine();
    for (const char* background : {"#ffffff", "#0f172a"}) {
        // The title bar, the default, the about dialog, the navigation panel.
        for (int size : {18, 20, 28, 42}) {
            const QByteArray box =
                "Rectangle { x: 3; y: 5; width: 80; height: 80; color: \"" + QByteArray(background) + "\"\n";
            const QByteArray logo = QByteArray::number(size);
            test::SceneWindow scene(
                *engine,
                box + "AppLogo { objectName: \"logo\"; x: 7; y: 9; size: " + logo + " } }\n" +
                    "Rectangle { x: 103; y: 5; width: 80; height: 80; color: \"" + background + "\"\n" +
                    "Image { objectName: \"file\"; x: 7; y: 9; width: " + logo + "; height: " + logo +
                    "; source: \"qrc:/Brenvo/assets/logo.png\"; fillMode: Image.PreserveAspectFit; "
                    "smooth: true; mipmap: true } }",
                200, 100);
            ASSERT_TRUE(scene.window()) << scene.errors().toStdString();
            ASSERT_TRUE(test::pump_until([&] {
                return scene.item("logo")->property("status").toInt() == 1 &&
                       scene.item("file")->property("status").toInt() == 1;
            }));
            const QImage shot = scene.grab();
            const QImage drawn = shot.copy(3, 5, 80, 80);
            int inked = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    inked += drawn.pixelColor(x, y) != QColor(QString::fromLatin1(background)) ? 1 : 0;
            EXPECT_GT(inked, size * size / 4) << "size " << size << ": no logo drawn";
            EXPECT_EQ(shot.copy(3, 5, 80, 80), shot.copy(103, 5, 80, 80))
                << "size " << size << " on " << background;
        }
    }
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

// One image for the process: the window's items, the window icon and the
// tray icon all take the same decoded logo, started early or not.
TEST(AppLogo, IsDecodedOnceForTheProcess) {
    const QImage first = ui::logo_image();
    ui::start_logo_decode();
    const QImage second = ui::logo_image();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(512, 512));
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(first, QImage(QStringLiteral(":/Brenvo/assets/logo.png")));
}

}  // namespace
}  // namespace brenvo
