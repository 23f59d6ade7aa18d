#pragma once
// An outline filled and stroked straight into the window's own picture by the
// software renderer's painter, in the item's coordinates and under its
// transform, clip and opacity: the same QPainter calls a vector shape makes
// there, so it draws the same pixels without loading the shapes module (a
// plugin and a library that the window's first frame waited for).
//
// It needs the software renderer (the program's only one): another hands out
// no painter, and the item then draws nothing.
#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPainterPath>
#include <QQuickItem>
#include <QString>

namespace brenvo::ui {

class VectorPath : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // In the glyph notation (parse_glyph_outline), in item coordinates.
    Q_PROPERTY(QString outline READ outline WRITE set_outline NOTIFY outline_changed)
    // Filled by the even-odd rule; transparent fills nothing.
    Q_PROPERTY(QColor fill_color READ fill_color WRITE set_fill_color NOTIFY fill_color_changed)
    // Stroked over the fill with round caps and joins; no stroke while the
    // width is 0 or the colour transparent.
    Q_PROPERTY(QColor stroke_color READ stroke_color WRITE set_stroke_color NOTIFY stroke_color_changed)
    Q_PROPERTY(qreal stroke_width READ stroke_width WRITE set_stroke_width NOTIFY stroke_width_changed)

public:
    explicit VectorPath(QQuickItem* parent = nullptr);

    QString outline() const { return outline_; }
    void set_outline(const QString& value);
    QColor fill_color() const { return fill_color_; }
    void set_fill_color(const QColor& value);
    QColor stroke_color() const { return stroke_color_; }
    void set_stroke_color(const QColor& value);
    qreal stroke_width() const { return stroke_width_; }
    void set_stroke_width(qreal value);

signals:
    void outline_changed();
    void fill_color_changed();
    void stroke_color_changed();
    void stroke_width_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QString outline_;
    QPainterPath path_;
    QColor fill_color_ = Qt::transparent;
    QColor stroke_color_ = Qt::transparent;
    qreal stroke_width_ = 0;
};

}  // namespace brenvo::ui
