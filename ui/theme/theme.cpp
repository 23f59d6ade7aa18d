#include "theme/theme.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "theme/color.h"

namespace brenvo::ui {

const std::array<ThemeColor, kThemeColorCount>& theme_colors() {
    static const std::array<ThemeColor, kThemeColorCount> table{{
        {"accent", "#2563eb", "#60a5fa"},         {"accent_soft", "#eaf1ff", "#1e3a5f"},
        {"accent_faint", "#f5f8ff", "#142741"},   {"danger", "#d45a69", "#f18a98"},
        {"danger_soft", "#fdecef", "#4a2028"},    {"border", "#e6edf4", "#263449"},
        {"border_strong", "#d7e1eb", "#33445b"},  {"text_muted", "#64748b", "#a8b5c7"},
        {"track", "#eef2f6", "#223044"},          {"surface", "#ffffff", "#111c2e"},
        {"hover", "#eef4f9", "#1c2a3d"},          {"surface_alt", "#f7fafc", "#0f1728"},
        {"shadow", "#14203330", "#00000066"},     {"panel", "#fcfdfe", "#101827"},
        {"success", "#1d9a6c", "#55c59a"},        {"success_soft", "#eaf8f1", "#143c2c"},
        {"text", "#142033", "#e6eef8"},           {"text_faint", "#8a96a6", "#7e8ea3"},
        {"text_secondary", "#5b687a", "#b8c5d6"}, {"warning", "#c78820", "#e7b85b"},
        {"warning_soft", "#fff4de", "#44321a"},   {"window_background", "#f3f7fb", "#0b1220"},
    }};
    return table;
}

namespace {
QPointer<ThemeGlobal> g_theme;
}  // namespace

ThemeGlobal::ThemeGlobal(QObject* parent) : QObject(parent) {
    for (std::size_t i = 0; i < kThemeColorCount; ++i) {
        light_[i] = color_from_rrggbbaa(theme_colors()[i].light);
        dark_colors_[i] = color_from_rrggbbaa(theme_colors()[i].dark);
    }
    g_theme = this;
}

ThemeGlobal::~ThemeGlobal() = default;

ThemeGlobal* ThemeGlobal::instance() {
    return g_theme.data();
}

ThemeGlobal* ThemeGlobal::create(QQmlEngine*, QJSEngine*) {
    if (!g_theme) return new ThemeGlobal(nullptr);  // owned by the engine that asked
    QJSEngine::setObjectOwnership(g_theme.data(), QJSEngine::CppOwnership);
    return g_theme.data();
}

void ThemeGlobal::set_dark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit darkChanged();
}

QColor ThemeGlobal::pick(std::size_t index) const {
    return dark_ ? dark_colors_[index] : light_[index];
}

QColor ThemeGlobal::color(std::string_view name) const {
    for (std::size_t i = 0; i < kThemeColorCount; ++i) {
        if (theme_colors()[i].name == name) return pick(i);
    }
    return QColor();
}

QColor ThemeGlobal::rgba(const QString& rrggbbaa) const {
    const QByteArray utf8 = rrggbbaa.toUtf8();
    return color_from_rrggbbaa(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QColor ThemeGlobal::accent() const {
    return pick(0);
}
QColor ThemeGlobal::accent_soft() const {
    return pick(1);
}
QColor ThemeGlobal::accent_faint() const {
    return pick(2);
}
QColor ThemeGlobal::danger() const {
    return pick(3);
}
QColor ThemeGlobal::danger_soft() const {
    return pick(4);
}
QColor ThemeGlobal::border() const {
    return pick(5);
}
QColor ThemeGlobal::border_strong() const {
    return pick(6);
}
QColor ThemeGlobal::text_muted() const {
    return pick(7);
}
QColor ThemeGlobal::track() const {
    return pick(8);
}
QColor ThemeGlobal::surface() const {
    return pick(9);
}
QColor ThemeGlobal::hover() const {
    return pick(10);
}
QColor ThemeGlobal::surface_alt() const {
    return pick(11);
}
QColor ThemeGlobal::shadow() const {
    return pick(12);
}
QColor ThemeGlobal::panel() const {
    return pick(13);
}
QColor ThemeGlobal::success() const {
    return pick(14);
}
QColor ThemeGlobal::success_soft() const {
    return pick(15);
}
QColor ThemeGlobal::text() const {
    return pick(16);
}
QColor ThemeGlobal::text_faint() const {
    return pick(17);
}
QColor ThemeGlobal::text_secondary() const {
    return pick(18);
}
QColor ThemeGlobal::warning() const {
    return pick(19);
}
QColor ThemeGlobal::warning_soft() const {
    return pick(20);
}
QColor ThemeGlobal::window_background() const {
    return pick(21);
}

}  // namespace brenvo::ui
