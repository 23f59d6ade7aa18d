#include "glyph_item.h"

#include <QHash>
#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QStringList>
#include <QTransform>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace brenvo::ui {

namespace {

// Appends SVG's elliptical arc from `from` to `to` (its "A" command): radii
// `rx` and `ry`, the ellipse's x axis turned by `rotation` degrees, and the
// large-arc and sweep flags choosing one of the four arcs through both points.
// The arc is made of cubic pieces of at most a quarter turn each, worked out
// step by step as the toolkit's own SVG path reader does, so that a shape it
// drew before is drawn on exactly the same points.
void svg_arc_to(QPainterPath& path, QPointF from, qreal rx, qreal ry, qreal rotation, bool large, bool sweep,
                QPointF to) {
    // An arc back to its own start is omitted, as SVG has it: its centre
    // would be worked out from a chord of length zero.
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // As SVG has it, an ellipse without width or height joins the points
    // with a straight line (the corner masks of a maximised window have
    // radius 0); worked out below, it would divide by zero.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    constexpr qreal pi = 3.14159265358979323846;
    const qreal sin_r = std::sin(rotation * (pi / 180.0));
    const qreal cos_r = std::cos(rotation * (pi / 180.0));
    // Half the chord, in the ellipse's own axes; radii too short for it grow
    // until the ellipse just reaches both points.
    const qreal half_x = (from.x() - to.x()) / 2.0;
    const qreal half_y = (from.y() - to.y()) / 2.0;
    const qreal chord_x = cos_r * half_x + sin_r * half_y;
    const qreal chord_y = -sin_r * half_x + cos_r * half_y;
    const qreal reach = chord_x * chord_x / (rx * rx) + chord_y * chord_y / (ry * ry);
    if (reach > 1) {
        rx = rx * std::sqrt(reach);
        ry = ry * std::sqrt(reach);
    }
    // Both points where the ellipse is the unit circle, and its centre there.
    const qreal u00 = cos_r / rx, u01 = sin_r / rx, u10 = -sin_r / ry, u11 = cos_r / ry;
    const qreal x0 = u00 * from.x() + u01 * from.y(), y0 = u10 * from.x() + u11 * from.y();
    const qreal x1 = u00 * to.x() + u01 * to.y(), y1 = u10 * to.x() + u11 * to.y();
    const qreal d = (x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0);
    qreal offset = std::sqrt(std::max<qreal>(0, 1.0 / d - 0.25));
    if (sweep == large) offset = -offset;
    const qreal cx = 0.5 * (x0 + x1) - offset * (y1 - y0);
    const qreal cy = 0.5 * (y0 + y1) + offset * (x1 - x0);
    const qreal start = std::atan2(y0 - cy, x0 - cx);
    qreal turn = std::atan2(y1 - cy, x1 - cx) - start;
    if (turn < 0 && sweep) {
        turn += 2 * pi;
    } else if (turn > 0 && !sweep) {
        turn -= 2 * pi;
    }
    const int pieces = int(std::ceil(std::abs(turn / (pi * 0.5 + 0.001))));
    // Back from the unit circle to the ellipse.
    const qreal e00 = cos_r * rx, e01 = -sin_r * ry, e10 = sin_r * rx, e11 = cos_r * ry;
    auto out = [&](qreal x, qreal y) { return QPointF(e00 * x + e01 * y, e10 * x + e11 * y); };
    for (int i = 0; i < pieces; ++i) {
        const qreal a = start + i * turn / pieces;
        const qreal b = start + (i + 1) * turn / pieces;
        const qreal half = 0.5 * (b - a);
        const qreal k = (8.0 / 3.0) * std::sin(half * 0.5) * std::sin(half * 0.5) / std::sin(half);
        const qreal end_x = cx + std::cos(b), end_y = cy + std::sin(b);
        path.cubicTo(out(cx + std::cos(a) - k * std::sin(a), cy + std::sin(a) + k * std::cos(a)),
                     out(end_x + k * std::sin(b), end_y - k * std::cos(b)), out(end_x, end_y));
    }
}

}  // namespace

QPainterPath parse_glyph_outline(const QString& data) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QStringList words = data.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype at = 0;
    // Reads `n` numbers into `out`; false when the data runs short or is not a number.
    auto numbers = [&](int n, qreal* out) {
        if (at + n > words.size()) return false;
        for (int i = 0; i < n; ++i) {
            bool ok = false;
            out[i] = words[at + i].toDouble(&ok);
            if (!ok) return false;
        }
        at += n;
        return true;
    };
    // The point the next command starts from: where the last one ended, or
    // after Z the start of the subpath it closed.
    QPointF current, subpath_start;
    while (at < words.size()) {
        const QString command = words[at++];
        qreal n[7];
        if (command == QLatin1String("M") && numbers(2, n)) {
            current = subpath_start = QPointF(n[0], n[1]);
            path.moveTo(current);
        } else if (command == QLatin1String("L") && numbers(2, n)) {
            current = QPointF(n[0], n[1]);
            path.lineTo(current);
        } else if (command == QLatin1String("Q") && numbers(4, n)) {
            current = QPointF(n[2], n[3]);
            path.quadTo(QPointF(n[0], n[1]), current);
        } else if (command == QLatin1String("C") && numbers(6, n)) {
            current = QPointF(n[4], n[5]);
            path.cubicTo(QPointF(n[0], n[1]), QPointF(n[2], n[3]), current);
        } else if (command == QLatin1String("A") && numbers(7, n)) {
            const QPointF to(n[5], n[6]);
            svg_arc_to(path, current, n[0], n[1], n[2], n[3] != 0, n[4] != 0, to);
            current = to;
        } else if (command == QLatin1String("Z")) {
            path.closeSubpath();
            current = subpath_start;
        } else {
            break;
        }
    }
    return path;
}

namespace {

// Outlines are constant data shared by every row that shows them: parse each once.
const QPainterPath& outline_for(const QString& data) {
    static QHash<QString, QPainterPath> cache;
    auto it = cache.find(data);
    if (it == cache.end()) it = cache.insert(data, parse_glyph_outline(data));
    return *it;
}

}  // namespace

void paint_glyph(QPainter& painter, const QString& data, qreal pen, bool filled, const QColor& color,
                 qreal width, qreal height) {
    if (data.isEmpty() || color.alpha() == 0) return;
    const qreal fit = std::max<qreal>(0, std::min((width - pen) / 24, (height - pen) / 24));
    if (fit <= 0) return;
    QTransform place;
    place.translate((width - 24 * fit) / 2, (height - 24 * fit) / 2);
    place.scale(fit, fit);
    // The outline is scaled, the pen is not: the line weight is the same at every size.
    const QPainterPath fitted = place.map(outline_for(data));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (filled) painter.fillPath(fitted, color);
    QPen stroke(color, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    stroke.setMiterLimit(4);
    // A dot (a stroke of next to no length, shown by its round caps) is as
    // wide as the pen, about a pixel and a half: centred on a pixel corner
    // its ink spreads over four pixels and fades to grey at row sizes. At
    // those sizes (the view box drawn smaller than 24 px) each dot is moved
    // to the nearest pixel centre, where it inks one pixel fully.
    QPainterPath lines;
    QVector<QPointF> dots;
    const QTransform device = painter.deviceTransform();
    const QTransform back = device.inverted();
    for (int i = 0; i < fitted.elementCount(); ++i) {
        const QPainterPath::Element e = fitted.elementAt(i);
        const bool lone_segment = e.isMoveTo() && i + 1 < fitted.elementCount() &&
                                  fitted.elementAt(i + 1).isLineTo() &&
                                  (i + 2 >= fitted.elementCount() || fitted.elementAt(i + 2).isMoveTo());
        if (lone_segment) {
            const QPointF a(e), b(fitted.elementAt(i + 1));
            if (fit < 1 && QLineF(a, b).length() < 0.5 * fit) {
                const QPointF centre = device.map((a + b) / 2);
                dots.push_back(back.map(QPointF(std::floor(centre.x()) + 0.5, std::floor(centre.y()) + 0.5)));
                ++i;
                continue;
            }
        }
        if (e.isMoveTo()) {
            lines.moveTo(e);
        } else if (e.isLineTo()) {
            lines.lineTo(e);
        } else if (e.isCurveTo() && i + 2 < fitted.elementCount()) {
            lines.cubicTo(e, fitted.elementAt(i + 1), fitted.elementAt(i + 2));
            i += 2;
        }
    }
    painter.strokePath(lines, stroke);
    for (const QPointF& dot : dots) {
        QPainterPath spot(dot);
        spot.lineTo(dot + QPointF(0.1 * fit, 0));
        painter.strokePath(spot, stroke);
    }
    painter.restore();
}

GlyphItem::GlyphItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
}

void GlyphItem::set_path(const QString& value) {
    if (value == path_) return;
    path_ = value;
    emit path_changed();
    update();
}

void GlyphItem::set_stroke(qreal value) {
    if (value == stroke_) return;
    stroke_ = value;
    emit stroke_changed();
    update();
}

void GlyphItem::set_filled(bool value) {
    if (value == filled_) return;
    filled_ = value;
    emit filled_changed();
    update();
}

void GlyphItem::set_color(const QColor& value) {
    if (value == color_) return;
    color_ = value;
    emit color_changed();
    update();
}

void GlyphItem::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickPaintedItem::geometryChange(new_geometry, old_geometry);
    // The outline is fitted to the box, so a new size is a new picture.
    if (new_geometry.size() != old_geometry.size()) update();
}

void GlyphItem::paint(QPainter* painter) {
    paint_glyph(*painter, path_, stroke_, filled_, color_, width(), height());
}

}  // namespace brenvo::ui
