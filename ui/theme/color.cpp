#include "theme/color.h"

namespace brenvo::ui {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool byte_at(std::string_view s, std::size_t pos, int& out) {
    const int hi = hex_digit(s[pos]);
    const int lo = hex_digit(s[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    out = hi * 16 + lo;
    return true;
}

}  // namespace

QColor color_from_rrggbbaa(std::string_view text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return QColor();
    int r = 0, g = 0, b = 0, a = 255;
    if (!byte_at(text, 1, r) || !byte_at(text, 3, g) || !byte_at(text, 5, b)) return QColor();
    if (text.size() == 9 && !byte_at(text, 7, a)) return QColor();
    return QColor::fromRgb(r, g, b, a);
}

QString qml_color_literal(std::string_view text) {
    const QColor c = color_from_rrggbbaa(text);
    if (!c.isValid()) return QString();
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

}  // namespace brenvo::ui
