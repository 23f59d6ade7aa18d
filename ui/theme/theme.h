#pragma once
// The window's colour global `Theme`: the flag `dark` and 22 colours by role,
// each a fixed light/dark pair. Switching the theme is the one write of
// `dark`; every colour notifies with it.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <string_view>

class QQmlEngine;
class QJSEngine;

namespace brenvo::ui {

struct ThemeColor {
    std::string_view name;
    std::string_view light;  // #rrggbb or #rrggbbaa
    std::string_view dark;
};
inline constexpr std::size_t kThemeColorCount = 22;
// In declaration order.
const std::array<ThemeColor, kThemeColorCount>& theme_colors();

class ThemeGlobal : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE set_dark NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY darkChanged)
    Q_PROPERTY(QColor accent_soft READ accent_soft NOTIFY darkChanged)
    Q_PROPERTY(QColor accent_faint READ accent_faint NOTIFY darkChanged)
    Q_PROPERTY(QColor danger READ danger NOTIFY darkChanged)
    Q_PROPERTY(QColor danger_soft READ danger_soft NOTIFY darkChanged)
    Q_PROPERTY(QColor border READ border NOTIFY darkChanged)
    Q_PROPERTY(QColor border_strong READ border_strong NOTIFY darkChanged)
    Q_PROPERTY(QColor text_muted READ text_muted NOTIFY darkChanged)
    Q_PROPERTY(QColor track READ track NOTIFY darkChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY darkChanged)
    Q_PROPERTY(QColor hover READ hover NOTIFY darkChanged)
    Q_PROPERTY(QColor surface_alt READ surface_alt NOTIFY darkChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY darkChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY darkChanged)
    Q_PROPERTY(QColor success READ success NOTIFY darkChanged)
    Q_PROPERTY(QColor success_soft READ success_soft NOTIFY darkChanged)
    Q_PROPERTY(QColor text READ text NOTIFY darkChanged)
    Q_PROPERTY(QColor text_faint READ text_faint NOTIFY darkChanged)
    Q_PROPERTY(QColor text_secondary READ text_secondary NOTIFY darkChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY darkChanged)
    Q_PROPERTY(QColor warning_soft READ warning_soft NOTIFY darkChanged)
    Q_PROPERTY(QColor window_background READ window_background NOTIFY darkChanged)

public:
    // No default constructor: QML must get the window's instance through create().
    explicit ThemeGlobal(QObject* parent);
    ~ThemeGlobal() override;

    // The window's one instance (the latest created); QML's `Theme` is it.
    static ThemeGlobal* instance();
    static ThemeGlobal* create(QQmlEngine* qml_engine, QJSEngine* js_engine);

    bool dark() const { return dark_; }
    void set_dark(bool dark);

    // A colour by its canonical name for the current theme (invalid if unknown).
    QColor color(std::string_view name) const;
    // A literal "#rrggbb" / "#rrggbbaa" (alpha last) as a colour: the form
    // QML uses for the translucent colours that are not on the theme.
    Q_INVOKABLE QColor rgba(const QString& rrggbbaa) const;

    QColor accent() const;
    QColor accent_soft() const;
    QColor accent_faint() const;
    QColor danger() const;
    QColor danger_soft() const;
    QColor border() const;
    QColor border_strong() const;
    QColor text_muted() const;
    QColor track() const;
    QColor surface() const;
    QColor hover() const;
    QColor surface_alt() const;
    QColor shadow() const;
    QColor panel() const;
    QColor success() const;
    QColor success_soft() const;
    QColor text() const;
    QColor text_faint() const;
    QColor text_secondary() const;
    QColor warning() const;
    QColor warning_soft() const;
    QColor window_background() const;

signals:
    void darkChanged();

private:
    QColor pick(std::size_t index) const;
    bool dark_ = false;
    std::array<QColor, kThemeColorCount> light_{};
    std::array<QColor, kThemeColorCount> dark_colors_{};
};

}  // namespace brenvo::ui
