#pragma once
// What the window fixes once, when it is created: the default font families
// of every text and the palette of the toolkit's stock widgets (scroll view,
// check box, line edit, combo box), which do not use `Theme`.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QStringList>

namespace brenvo::ui {

// The product's font first; the CJK font stands in where it is not installed.
QStringList default_font_families();
// Those families at the window's default size; set before the first window.
QFont default_font();

// The fonts the texts of the window's first frame are drawn in (the frame and
// the overview page, light and dark alike), each the default font at a size
// and weight. The start makes them while the window's files are read.
QList<QFont> first_frame_fonts();
// Makes what a text in `font` needs on this thread (the font engines of its
// Latin and Han script, its fallbacks) by laying one line out in it.
void prepare_font(const QFont& font);

// The platform accent-colour function: `color` unchanged unless the platform
// reports an opaque accent colour, which then takes its place.
QColor color_helper(const QColor& color, const QColor& platform_accent);

// The stock widgets' palette: the light colour scheme whatever the platform's,
// with its two accent colours (highlight and link) passed through
// color_helper. An invalid `platform_accent` means the platform reports none.
QPalette standard_widget_palette(const QColor& platform_accent);

// The stock widgets' palette in the dark theme: fields, lists and buttons in
// the theme's dark surfaces and texts, with the same accent rule, so a
// search field or a chooser is not a white box in a dark window, and scroll
// bars whose handle shows on the dark card.
QPalette dark_widget_palette(const QColor& platform_accent);

// The palette for the theme in force: the light scheme above, or the dark one.
QPalette widget_palette(const QColor& platform_accent, bool dark);

// The window colour a check box or a line edit takes, for the edge the toolkit
// draws it from (that colour darkened by 140 %). The light scheme's own. The
// dark scheme's window colour would leave the edge at 1.1:1 on the card, so
// there it is the theme's faint text lightened by as much: the edge comes out
// in that text colour, 5:1 on the card. The other stock controls keep the
// scheme's window colour, which fills the chooser's drop-down list.
QColor outline_window(bool dark);

// Writes every role of `palette` into the palette of a QML window or item, so
// the stock widgets inside it draw with it and no platform change alters it.
// Returns false when `target` has no palette to write.
bool write_palette(QObject* target, const QPalette& palette);

// `StandardPalette` in QML: the window calls fix() on itself when it is
// created and again whenever the theme changes.
class StandardPaletteGlobal : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StandardPalette)
    QML_SINGLETON

public:
    using QObject::QObject;
    // The palette of the theme in force with the accent the platform
    // reports (the application palette's highlight, which the platform fills).
    Q_INVOKABLE bool fix(QObject* window) const;
    // outline_window() for QML, bound to the theme's flag.
    Q_INVOKABLE QColor outline_window(bool dark) const;
};

}  // namespace brenvo::ui
