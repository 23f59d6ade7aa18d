// Theme colours, the #rrggbbaa conversion, the stock controls' palette and
// the Sizes table.
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "qml_support.h"
#include "theme/app_look.h"
#include "theme/color.h"
#include "widget_support.h"

namespace brenvo::ui {
namespace {

using brenvo::test::create_qml;
using brenvo::test::make_engine;

// The translucent colours as the project writes them and as QML must spell
// them: the alpha byte goes first, or it lands in the red channel.
struct Translucent {
    const char* rrggbbaa;
    const char* qml;
};
const Translucent kTranslucent[] = {
    {"#14203330", "#30142033"}, {"#00000066", "#66000000"}, {"#14203346", "#46142033"},
    {"#00000072", "#72000000"}, {"#14203340", "#40142033"}, {"#14203336", "#36142033"},
    {"#00000070", "#70000000"}, {"#14203348", "#48142033"}, {"#00000088", "#88000000"},
    {"#22304714", "#14223047"}, {"#00000036", "#36000000"}, {"#14203308", "#08142033"},
    {"#14203310", "#10142033"}, {"#14203312", "#12142033"}, {"#ffffffaa", "#aaffffff"},
    {"#2563eb22", "#222563eb"}, {"#2563eb33", "#332563eb"}, {"#1d9a6c22", "#221d9a6c"},
    {"#1d9a6c33", "#331d9a6c"},
};

TEST(ThemeColor, TranslucentLiteralsKeepAlphaAndRedApart) {
    for (const auto& t : kTranslucent) {
        const QColor ours = color_from_rrggbbaa(t.rrggbbaa);
        const QColor qml(QString::fromLatin1(t.qml));  // Qt reads 8 digits as #aarrggbb
        ASSERT_TRUE(ours.isValid()) << t.rrggbbaa;
        EXPECT_EQ(ours.alpha(), qml.alpha()) << t.rrggbbaa;
        EXPECT_EQ(ours.red(), qml.red()) << t.rrggbbaa;
        EXPECT_EQ(ours.rgba(), qml.rgba()) << t.rrggbbaa;
        EXPECT_EQ(qml_color_literal(t.rrggbbaa), QString::fromLatin1(t.qml)) << t.rrggbbaa;
    }
    const QColor opaque = color_from_rrggbbaa("#2563eb");
    EXPECT_EQ(opaque.alpha(), 255);
    EXPECT_EQ(opaque.red(), 0x25);
    EXPECT_EQ(qml_color_literal("#2563eb"), QStringLiteral("#2563eb"));
    for (const char* bad : {"", "#", "#12345", "#1234567", "2563eb", "#2563eg", "#2563eb2"})
        EXPECT_FALSE(color_from_rrggbbaa(bad).isValid()) << bad;
}

TEST(ThemeColor, EveryColourFollowsTheDarkFlag) {
    // Every colour of the window with its light and dark value, in
    // declaration order, written out rather than read back from the table.
    struct Pair {
        const char* name;
        QColor light;
        QColor dark;
    };
    const Pair want[] = {
        {"accent", QColor(0x25, 0x63, 0xeb), QColor(0x60, 0xa5, 0xfa)},
        {"accent_soft", QColor(0xea, 0xf1, 0xff), QColor(0x1e, 0x3a, 0x5f)},
        {"accent_faint", QColor(0xf5, 0xf8, 0xff), QColor(0x14, 0x27, 0x41)},
        {"danger", QColor(0xd4, 0x5a, 0x69), QColor(0xf1, 0x8a, 0x98)},
        {"danger_soft", QColor(0xfd, 0xec, 0xef), QColor(0x4a, 0x20, 0x28)},
        {"border", QColor(0xe6, 0xed, 0xf4), QColor(0x26, 0x34, 0x49)},
        {"border_strong", QColor(0xd7, 0xe1, 0xeb), QColor(0x33, 0x44, 0x5b)},
        {"text_muted", QColor(0x64, 0x74, 0x8b), QColor(0xa8, 0xb5, 0xc7)},
        {"track", QColor(0xee, 0xf2, 0xf6), QColor(0x22, 0x30, 0x44)},
        {"surface", QColor(0xff, 0xff, 0xff), QColor(0x11, 0x1c, 0x2e)},
        {"hover", QColor(0xee, 0xf4, 0xf9), QColor(0x1c, 0x2a, 0x3d)},
        {"surface_alt", QColor(0xf7, 0xfa, 0xfc), QColor(0x0f, 0x17, 0x28)},
        {"shadow", QColor(0x14, 0x20, 0x33, 0x30), QColor(0x00, 0x00, 0x00, 0x66)},
        {"panel", QColor(0xfc, 0xfd, 0xfe), QColor(0x10, 0x18, 0x27)},
        {"success", QColor(0x1d, 0x9a, 0x6c), QColor(0x55, 0xc5, 0x9a)},
        {"success_soft", QColor(0xea, 0xf8, 0xf1), QColor(0x14, 0x3c, 0x2c)},
        {"text", QColor(0x14, 0x20, 0x33), QColor(0xe6, 0xee, 0xf8)},
        {"text_faint", QColor(0x8a, 0x96, 0xa6), QColor(0x7e, 0x8e, 0xa3)},
        {"text_secondary", QColor(0x5b, 0x68, 0x7a), QColor(0xb8, 0xc5, 0xd6)},
        {"warning", QColor(0xc7, 0x88, 0x20), QColor(0xe7, 0xb8, 0x5b)},
        {"warning_soft", QColor(0xff, 0xf4, 0xde), QColor(0x44, 0x32, 0x1a)},
        {"window_background", QColor(0xf3, 0xf7, 0xfb), QColor(0x0b, 0x12, 0x20)},
    };
    ThemeGlobal theme(nullptr);
    const QMetaObject* meta = theme.metaObject();
    // The flag and exactly these colours, in this order.
    ASSERT_EQ(meta->propertyCount() - meta->propertyOffset(), 1 + static_cast<int>(std::size(want)));
    EXPECT_STREQ(meta->property(meta->propertyOffset()).name(), "dark");
    for (std::size_t i = 0; i < std::size(want); ++i)
        EXPECT_STREQ(meta->property(meta->propertyOffset() + 1 + static_cast<int>(i)).name(), want[i].name);

    QSignalSpy spy(&theme, &ThemeGlobal::darkChanged);
    EXPECT_FALSE(theme.dark()) << "the window starts light";
    for (bool dark : {false, true, false, true}) {
        theme.set_dark(dark);
        for (const Pair& c : want) {
            const QColor expected = dark ? c.dark : c.light;
            EXPECT_EQ(theme.property(c.name).value<QColor>().rgba(), expected.rgba())
                << c.name << (dark ? " dark" : " light");
            EXPECT_EQ(theme.color(c.name).rgba(), expected.rgba()) << c.name;
        }
    }
    EXPECT_EQ(spy.count(), 3);
    theme.set_dark(true);
    EXPECT_EQ(spy.count(), 3) << "an equal write notifies nothing";
    EXPECT_FALSE(theme.color("no_such_colour").isValid());
}

TEST(ThemeColor, QmlSeesTheSingletonAndItsRgbaHelper) {
    ThemeGlobal theme(nullptr);
    auto engine = make_engine();
    QStringList errors;
    auto obj = create_qml(*engine,
                          "import QtQuick\nimport Brenvo\n"
                          "Item { property color a: Theme.accent; property bool d: Theme.dark\n"
                          "       property color scrim: Theme.rgba(\"#14203346\") }",
                          &errors);
    ASSERT_TRUE(obj) << errors.join("\n").toStdString();
    EXPECT_EQ(obj->property("a").value<QColor>(), QColor(0x25, 0x63, 0xeb));
    EXPECT_EQ(obj->property("scrim").value<QColor>(), QColor(0x14, 0x20, 0x33, 0x46));
    theme.set_dark(true);
    EXPECT_TRUE(obj->property("d").toBool());
    EXPECT_EQ(obj->property("a").value<QColor>(), QColor(0x60, 0xa5, 0xfa));
}

TEST(DefaultFont, YaHeiFirstThenTheCjkFont) {
    EXPECT_EQ(default_font_families(), (QStringList{"Microsoft YaHei", "Noto Sans CJK SC"}));
    const QFont font = default_font();
    EXPECT_EQ(font.families(), default_font_families());
    EXPECT_EQ(font.pixelSize(), 14);
    // Where the first family is missing the second draws, not the system default.
    const QString expected = QFontDatabase::hasFamily("Microsoft YaHei") ? QStringLiteral("Microsoft YaHei")
                                                                         : QStringLiteral("Noto Sans CJK SC");
    EXPECT_EQ(QFontInfo(font).family(), expected);
}

TEST(StandardPalette, LightSchemeWithThePlatformAccentWhenOpaque) {
    const QColor own_highlight(0x30, 0x8c, 0xc6);
    struct Case {
        const char* what;
        QColor platform_accent;
        QColor highlight;  // and link; invalid: the palette's own link
    };
    const Case cases[] = {
        {"no accent reported", QColor(), own_highlight},
        {"translucent accent", QColor(0xff, 0x88, 0x00, 0x80), own_highlight},
        {"opaque accent", QColor(0xff, 0x88, 0x00), QColor(0xff, 0x88, 0x00)},
        {"dark accent", QColor(0x10, 0x20, 0x30), QColor(0x10, 0x20, 0x30)},
    };
    const QColor own_link = QPalette(QColor(0xef, 0xef, 0xef)).color(QPalette::Link);
    for (const Case& c : cases) {
        const QPalette p = standard_widget_palette(c.platform_accent);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(p.color(g, QPalette::Highlight), c.highlight) << c.what;
            EXPECT_EQ(p.color(g, QPalette::Link),
                      c.platform_accent.isValid() && c.platform_accent.alpha() == 255 ? c.platform_accent
                                                                                      : own_link)
                << c.what;
        }
        // The light scheme whatever the accent: light surfaces, dark text.
        EXPECT_GT(p.color(QPalette::Window).lightness(), 200) << c.what;
        EXPECT_EQ(p.color(QPalette::Base), QColor(Qt::white)) << c.what;
        EXPECT_LT(p.color(QPalette::Text).lightness(), 60) << c.what;
        EXPECT_LT(p.color(QPalette::WindowText).lightness(), 60) << c.what;
        EXPECT_EQ(p.color(QPalette::HighlightedText), QColor(Qt::white)) << c.what;
    }
    EXPECT_EQ(color_helper(QColor(1, 2, 3), QColor()), QColor(1, 2, 3));
    EXPECT_EQ(color_helper(QColor(1, 2, 3), QColor(9, 9, 9, 254)), QColor(1, 2, 3));
    EXPECT_EQ(color_helper(QColor(1, 2, 3), QColor(9, 9, 9)), QColor(9, 9, 9));
}

TEST(StandardPalette, StockWidgetsOfTheWindowDrawWithIt) {
    auto engine = make_engine();
    QStringList errors;
    auto window = create_qml(*engine,
                             "import QtQuick\nimport QtQuick.Controls as QQC\nimport Brenvo\n"
                             "Window { id: w; property alias box: box; property alias bar: bar\n"
                             "  property bool fixed: false\n"
                             "  QQC.CheckBox { id: box } QQC.ScrollBar { id: bar }\n"
                             "  Component.onCompleted: w.fixed = StandardPalette.fix(w) }",
                             &errors);
    ASSERT_TRUE(window) << errors.join("\n").toStdString();
    EXPECT_TRUE(window->property("fixed").toBool());
    const QPalette want =
        standard_widget_palette(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
    for (const char* control : {"box", "bar"}) {
        QObject* c = window->property(control).value<QObject*>();
        ASSERT_NE(c, nullptr);
        QObject* palette = c->property("palette").value<QObject*>();
        ASSERT_NE(palette, nullptr) << control;
        struct Role {
            const char* name;
            QPalette::ColorRole role;
        };
        for (const Role& r :
             {Role{"window", QPalette::Window}, Role{"base", QPalette::Base}, Role{"text", QPalette::Text},
              Role{"button", QPalette::Button}, Role{"highlight", QPalette::Highlight},
              Role{"link", QPalette::Link}, Role{"mid", QPalette::Mid}}) {
            EXPECT_EQ(palette->property(r.name).value<QColor>(), want.color(QPalette::Active, r.role))
                << control << " " << r.name;
        }
        QObject* disabled = palette->property("disabled").value<QObject*>();
        ASSERT_NE(disabled, nullptr);
        EXPECT_EQ(disabled->property("text").value<QColor>(), want.color(QPalette::Disabled, QPalette::Text))
            << control;
    }
    EXPECT_FALSE(write_palette(nullptr, want));
}

// An item's box in the window's coordinates.
QRectF scene_box(const QQuickItem* it) {
    return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())) : QRectF();
}

// The stock controls on a card as the pages set them up, with the window's
// palette fixed as the program fixes it. In the dark theme the check box and
// the line edit draw edges that stand out from the card (3:1, the least a
// control's edge needs to be found), the tick stands out from the box and a
// scroll bar's handle from the card; the chooser, which keeps the scheme's
// window colour, keeps its drop-down list readable in both themes.
TEST(StandardPalette, StockControlsCanBeFoundOnTheCardInBothThemes) {
    ASSERT_EQ(test::pin_cjk_font(), QStringLiteral("Noto Sans CJK SC"));
    auto engine = make_engine();
    test::WarningCollector warnings;
    QStringList errors;
    auto root = create_qml(
        *engine,
        "import QtQuick\nimport QtQuick.Window\nimport QtQuick.Controls as QQC\nimport Brenvo\n"
        "Window { id: w; visible: true; width: 480; height: 320\n"
        "  property alias card: card; property alias box_off: box_off; property alias box_on: box_on\n"
        "  property alias field: field; property alias chooser: chooser; property alias bar: bar\n"
        "  Component.onCompleted: StandardPalette.fix(w)\n"
        "  Connections { target: Theme; function onDarkChanged() { StandardPalette.fix(w) } }\n"
        "  Rectangle { id: card; anchors.fill: parent; color: Theme.surface\n"
        "    QQC.CheckBox { id: box_off; x: 20; y: 20; text: ''\n"
        "                   palette.window: StandardPalette.outline_window(Theme.dark) }\n"
        "    QQC.CheckBox { id: box_on; x: 80; y: 20; text: ''; checked: true\n"
        "                   palette.window: StandardPalette.outline_window(Theme.dark) }\n"
        "    QQC.TextField { id: field; x: 20; y: 80; width: 200; height: 40\n"
        "                    palette.window: StandardPalette.outline_window(Theme.dark) }\n"
        "    QQC.ComboBox { id: chooser; x: 20; y: 140; width: 200; height: 40\n"
        "                   model: ['最近安装', '软件名称', '软件大小'] }\n"
        "    QQC.ScrollBar { id: bar; x: 300; y: 20; height: 240; orientation: Qt.Vertical; size: 0.3\n"
        "                    policy: QQC.ScrollBar.AlwaysOn } } }",
        &errors);
    ASSERT_TRUE(root) << errors.join("\n").toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto part = [&](const char* name) { return root->property(name).value<QObject*>(); };
    auto visual = [&](const char* name) {
        auto* it = qobject_cast<QQuickItem*>(part(name));
        EXPECT_NE(it, nullptr) << name;
        return it;
    };
    auto settle = [&] {
        QCoreApplication::processEvents();
        return window->grabWindow();
    };
    // A control's left edge, away from its corners.
    auto left_edge = [](const QRectF& r) {
        return QRectF(r.left(), r.top() + r.height() / 4, 2, r.height() / 2);
    };
    for (bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::set_dark_theme(dark);
        settle();
        const QImage closed = settle();
        const QColor surface = visual("card")->property("color").value<QColor>();

        QQuickItem* box_off = visual("box_off")->property("indicator").value<QQuickItem*>();
        QQuickItem* box_on = visual("box_on")->property("indicator").value<QQuickItem*>();
        ASSERT_NE(box_off, nullptr);
        ASSERT_NE(box_on, nullptr);
        const double outline = test::strongest_contrast(closed, scene_box(box_off), surface);
        const double tick =
            test::strongest_contrast(closed, scene_box(box_on).adjusted(2, 2, -2, -2), surface);
        const double field = test::strongest_contrast(closed, left_edge(scene_box(visual("field"))), surface);
        QQuickItem* handle = visual("bar")->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(handle, nullptr);
        const double bar = test::strongest_contrast(closed, scene_box(handle), surface);
        if (dark) {
            EXPECT_GE(outline, 3.0) << "an unticked box";
            EXPECT_GE(tick, 3.0) << "the tick";
            EXPECT_GE(field, 3.0) << "the line edit";
            EXPECT_GE(bar, 3.0) << "the scroll bar";
        }

        // The chooser's list, open.
        QObject* list = visual("chooser")->property("popup").value<QObject*>();
        ASSERT_NE(list, nullptr);
        QMetaObject::invokeMethod(list, "open");
        ASSERT_TRUE(test::pump_until([&] { return list->property("opened").toBool(); }));
        const QImage open = settle();
        const QRectF list_box = scene_box(list->property("background").value<QQuickItem*>());
        ASSERT_FALSE(list_box.isEmpty());
        // The list's last entry, right of its text.
        const QColor list_fill = open.pixelColor((list_box.bottomRight() - QPointF(6, 6)).toPoint());
        QObject* list_palette = list->property("palette").value<QObject*>();
        ASSERT_NE(list_palette, nullptr);
        EXPECT_GE(test::contrast(list_fill, list_palette->property("text").value<QColor>()), 4.5)
            << "the drop-down list's texts on its fill " << list_fill.name().toStdString();
        QMetaObject::invokeMethod(list, "close");
        ASSERT_TRUE(test::pump_until([&] { return !list->property("visible").toBool(); }));
    }
    test::set_dark_theme(false);
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();
}

TEST(Sizes, EntriesHaveTheirValues) {
    const std::pair<const char*, int> want[] = {
        {"about_max_height", 540},
        {"about_max_width", 620},
        {"tool_text_gap", 2},
        {"software_button_width", 86},
        {"details_max_height", 438},
        {"spare_56", 56},
        {"details_max_width", 520},
        {"spare_46", 46},
        {"software_details_width", 148},
        {"tall_row_height", 88},
        {"nav_icon_radius", 10},
        {"nav_icon_size", 36},
        {"row_tile_size", 42},
        {"tile_radius", 14},
        {"icon_tile_size", 46},
        {"card_radius", 22},
        {"scan_card_height", 140},
        {"spare_128", 128},
        {"tag_height", 32},
        {"control_height", 40},
        {"control_radius", 14},
        {"duplicate_row_height", 126},
        {"tool_card_height", 80},
        {"icon_size", 22},
        {"nav_glyph_size", 20},
        {"tile_glyph_size", 20},
        {"result_row_height", 78},
        {"text_line_gap", 2},
        {"software_menu_height", 126},
        {"menu_entry_height", 34},
        {"software_menu_width", 176},
        {"spare_2", 2},
        {"nav_row_height", 60},
        {"card_padding", 12},
        {"tool_page_card_height", 84},
        {"row_padding", 12},
        {"badge_radius", 16},
        {"list_gutter", 32},
        {"settings_nav_width", 184},
        {"settings_max_height", 520},
        {"settings_max_width", 760},
        {"spare_84", 84},
        {"panel_radius", 18},
        {"help_menu_entry_width", 172},
        {"help_menu_width", 188},
        {"title_bar_height", 36},
        {"window_button_width", 46},
        {"title_divider_width", 12},
        {"title_group_spacing", 5},
        {"title_bar_clearance", 36},
        {"title_logo_size", 18},
        {"title_logo_box", 20},
        {"title_button_width", 38},
        {"title_group_gap", 8},
    };
    ASSERT_EQ(std::size(want), 54u);
    auto engine = make_engine();
    QStringList errors;
    auto obj = create_qml(*engine, "import QtQuick\nimport Brenvo\nItem { property var s: Sizes }", &errors);
    ASSERT_TRUE(obj) << errors.join("\n").toStdString();
    QObject* sizes = obj->property("s").value<QObject*>();
    ASSERT_NE(sizes, nullptr);
    int declared = sizes->metaObject()->propertyCount() - sizes->metaObject()->propertyOffset();
    EXPECT_EQ(declared, 54);
    for (const auto& [name, value] : want) {
        const QVariant v = sizes->property(name);
        ASSERT_TRUE(v.isValid()) << name;
        EXPECT_EQ(v.toInt(), value) << name;
    }
}

}  // namespace
}  // namespace brenvo::ui
