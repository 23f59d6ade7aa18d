#pragma once
// One glyph outline drawn with QPainter into the item's own image, once per
// change of outline, colour or size. The
// software scene graph clips, damages and repaints an image like any other
// item, which a vector shape node does not do reliably: a shape scrolled out
// of a clipped list kept drawing over its neighbours and left stale pixels.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>

namespace brenvo::ui {

// An outline in the glyph notation: absolute M, L, Q, C, A (SVG's elliptical
// arc: rx ry rotation large-arc sweep x y) and Z commands over numbers,
// separated by blanks. Unknown tokens end the parse (what was read
// so far is kept), so a broken outline draws a part, never garbage.
QPainterPath parse_glyph_outline(const QString& data);

// Paints outline `data` fitted into a `width` x `height` box at the painter's
// origin: the usable area is the box less the pen (half of it on every side),
// the 24 x 24 view box is scaled uniformly into it and centred, and the pen
// keeps `pen` pixels at any size, with round caps and joins. `filled` fills
// by the non-zero rule before the stroke.
void paint_glyph(QPainter& painter, const QString& data, qreal pen, bool filled, const QColor& color,
                 qreal width, qreal height);

class GlyphItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE set_path NOTIFY path_changed)
    Q_PROPERTY(qreal stroke READ stroke WRITE set_stroke NOTIFY stroke_changed)
    Q_PROPERTY(bool filled READ filled WRITE set_filled NOTIFY filled_changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)

public:
    explicit GlyphItem(QQuickItem* parent = nullptr);

    QString path() const { return path_; }
    void set_path(const QString& value);
    qreal stroke() const { return stroke_; }
    void set_stroke(qreal value);
    bool filled() const { return filled_; }
    void set_filled(bool value);
    QColor color() const { return color_; }
    void set_color(const QColor& value);

    void paint(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

signals:
    void path_changed();
    void stroke_changed();
    void filled_changed();
    void color_changed();

private:
    QString path_;
    qreal stroke_ = 0;
    bool filled_ = false;
    QColor color_ = Qt::transparent;
};

}  // namespace brenvo::ui
