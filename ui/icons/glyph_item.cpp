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

QPainterPath parse_glyph_outline(const QString& data) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QStringList words = data.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype at = 0;
    // Reads `n` points into `out`; false when the data runs short or is not a number.
    auto points = [&](int n, QPointF* out) {
        for (int i = 0; i < n; ++i) {
            if (at + 1 >= words.size()) return false;
            bool okx = false, oky = false;
            const double x = words[at].toDouble(&okx);
            const double y = words[at + 1].toDouble(&oky);
            if (!okx || !oky) return false;
            out[i] = QPointF(x, y);
            at += 2;
        }
        return true;
    };
    while (at < words.size()) {
        const QString command = words[at++];
        QPointF p[3];
        if (command == QLatin1String("M") && points(1, p)) {
            path.moveTo(p[0]);
        } else if (command == QLatin1String("L") && points(1, p)) {
            path.lineTo(p[0]);
        } else if (command == QLatin1String("Q") && points(2, p)) {
            path.quadTo(p[0], p[1]);
        } else if (command == QLatin1String("C") && points(3, p)) {
            path.cubicTo(p[0], p[1], p[2]);
        } else if (command == QLatin1String("Z")) {
            path.closeSubpath();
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
