#pragma once
// The one place where the project's colour literals become QColor. Colours
// are written #rrggbb or #rrggbbaa (alpha last); QML would read an 8-digit
// literal as #aarrggbb, so nothing writes them into QML by hand.
#include <QColor>
#include <QString>
#include <string_view>

namespace brenvo::ui {

// "#rrggbb" or "#rrggbbaa"; anything else gives an invalid QColor.
QColor color_from_rrggbbaa(std::string_view text);

// The same colour as QML's string form "#aarrggbb" (alpha first), for QML
// code that must spell a translucent colour.
QString qml_color_literal(std::string_view text);

}  // namespace brenvo::ui
