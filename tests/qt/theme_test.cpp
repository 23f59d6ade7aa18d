// Theme colours, the #rrggbbaa conversion and the Sizes table.
#include "theme/theme.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QSignalSpy>

#include "qml_support.h"
#include "theme/color.h"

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
    ThemeGlobal theme(nullptr);
    ASSERT_EQ(theme_colors().size(), 22u);
    QSignalSpy spy(&theme, &ThemeGlobal::darkChanged);
    for (bool dark : {false, true}) {
        theme.set_dark(dark);
        for (const auto& c : theme_colors()) {
            const QColor want = color_from_rrggbbaa(dark ? c.dark : c.light);
            EXPECT_EQ(theme.color(c.name), want) << c.name << (dark ? " dark" : " light");
            const QColor via_property = theme.property(std::string(c.name).c_str()).value<QColor>();
            EXPECT_EQ(via_property, want) << c.name;
        }
    }
    EXPECT_EQ(spy.count(), 1);
    theme.set_dark(true);
    EXPECT_EQ(spy.count(), 1) << "an equal write notifies nothing";
    EXPECT_EQ(theme.shadow().alpha(), 0x66);
    theme.set_dark(false);
    EXPECT_EQ(theme.shadow(), QColor(0x14, 0x20, 0x33, 0x30));
    EXPECT_EQ(theme.window_background(), QColor(0xf3, 0xf7, 0xfb));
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
