#include "theme/app_look.h"

#include <QGuiApplication>
#include <QMetaEnum>
#include <QTextLayout>
#include <string_view>

#include "theme/theme.h"

namespace brenvo::ui {

namespace {

// The light scheme's own accent where the platform gives none: the stock
// widgets' usual light highlight.
constexpr QRgb kDefaultHighlight = 0xff308cc6;

// Base of the light scheme; the toolkit derives every other role from it.
constexpr QRgb kLightButton = 0xffefefef;

constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
constexpr const char* kGroupNames[] = {"active", "inactive", "disabled"};

// A colour of `Theme` as the dark theme has it.
QColor dark_theme_color(std::string_view name) {
    for (const ThemeColor& c : theme_colors())
        if (c.name == name) return QColor(QString::fromLatin1(c.dark.data(), qsizetype(c.dark.size())));
    return {};
}

}  // namespace

QStringList default_font_families() {
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")};
}

QFont default_font() {
    QFont font;
    font.setFamilies(default_font_families());
    font.setPixelSize(14);
    return font;
}

QList<QFont> first_frame_fonts() {
    struct Face {
        int pixel_size;
        QFont::Weight weight;
    };
    static constexpr Face kFaces[] = {
        {11, QFont::Normal}, {12, QFont::Normal},   {12, QFont::DemiBold}, {13, QFont::Normal},
        {13, QFont::Bold},   {14, QFont::Normal},   {15, QFont::DemiBold}, {16, QFont::DemiBold},
        {18, QFont::Normal}, {22, QFont::DemiBold}, {24, QFont::Normal},
    };
    QList<QFont> fonts;
    for (const Face& face : kFaces) {
        QFont font = default_font();
        font.setPixelSize(face.pixel_size);
        font.setWeight(face.weight);
        fonts.append(font);
    }
    return fonts;
}

void prepare_font(const QFont& font) {
    QTextLayout layout(QStringLiteral("系统 Aa 0"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

QColor color_helper(const QColor& color, const QColor& platform_accent) {
    if (!platform_accent.isValid() || platform_accent.alpha() != 255) return color;
    return platform_accent;
}

QPalette standard_widget_palette(const QColor& platform_accent) {
    QPalette palette{QColor(kLightButton)};
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight,
                         color_helper(QColor(kDefaultHighlight), platform_accent));
        palette.setColor(group, QPalette::Link,
                         color_helper(palette.color(group, QPalette::Link), platform_accent));
    }
    return palette;
}

QPalette dark_widget_palette(const QColor& platform_accent) {
    const QColor surface = dark_theme_color("surface"), surface_alt = dark_theme_color("surface_alt"),
                 text = dark_theme_color("text"), faint = dark_theme_color("text_faint"),
                 border = dark_theme_color("border"), hover = dark_theme_color("hover"),
                 muted = dark_theme_color("text_muted");
    // A scroll bar's handle is drawn in the mid colour (the dark one while it
    // is dragged) at three quarters: the faint text colour leaves it at
    // 3.5:1 on the card, where the border colour left it at 1.2:1, and a
    // dragged handle lightens as a light one darkens.
    QPalette palette(text, surface, border, muted, faint, text, text, surface, surface_alt);
    for (QPalette::ColorGroup group : kGroups) {
        palette.setColor(group, QPalette::AlternateBase, surface_alt);
        palette.setColor(group, QPalette::ToolTipBase, surface);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::PlaceholderText, faint);
        palette.setColor(group, QPalette::Midlight, hover);
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
        palette.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        palette.setColor(group, QPalette::Highlight,
                         color_helper(QColor(kDefaultHighlight), platform_accent));
        palette.setColor(group, QPalette::Link, color_helper(QColor(0x60, 0xa5, 0xfa), platform_accent));
    }
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faint);
    return palette;
}

QPalette widget_palette(const QColor& platform_accent, bool dark) {
    return dark ? dark_widget_palette(platform_accent) : standard_widget_palette(platform_accent);
}

QColor outline_window(bool dark) {
    if (!dark) return QPalette(QColor(kLightButton)).color(QPalette::Window);
    return dark_theme_color("text_faint").lighter(140);
}

bool write_palette(QObject* target, const QPalette& palette) {
    if (!target) return false;
    QObject* quick_palette = target->property("palette").value<QObject*>();
    if (!quick_palette) return false;
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    bool wrote = false;
    for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        QObject* group = quick_palette->property(kGroupNames[g]).value<QObject*>();
        if (!group) continue;
        for (int i = 0; i < roles.keyCount(); ++i) {
            const auto role = static_cast<QPalette::ColorRole>(roles.value(i));
            if (role == QPalette::NoRole || role >= QPalette::NColorRoles) continue;
            // The colour groups name their roles as the enum does, first letter lower.
            QByteArray name(roles.key(i));
            name[0] = static_cast<char>(QChar::toLower(static_cast<char16_t>(name[0])));
            if (group->metaObject()->indexOfProperty(name.constData()) < 0) continue;
            if (group->setProperty(name.constData(), palette.color(kGroups[g], role))) wrote = true;
        }
    }
    return wrote;
}

bool StandardPaletteGlobal::fix(QObject* window) const {
    const QColor platform_accent = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const ThemeGlobal* theme = ThemeGlobal::instance();
    return write_palette(window, widget_palette(platform_accent, theme && theme->dark()));
}

QColor StandardPaletteGlobal::outline_window(bool dark) const {
    return ui::outline_window(dark);
}

}  // namespace brenvo::ui
