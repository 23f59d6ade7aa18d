#pragma once
// A program's own picture as the software list and its details show it: the
// row's image drawn straight from the model, scaled to fit inside the item
// with its aspect ratio kept and centred. It holds no cache of its own, so a
// row whose image changes (a reload, another program in the same delegate)
// draws the new picture in the very next frame, never an old one.
#include <QtQml/qqmlregistration.h>

#include <QImage>
#include <QQuickPaintedItem>
#include <QVariant>

namespace brenvo::ui {

class ProgramPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Whatever the model holds for the picture: a QImage, or nothing at all
    // (an entry without the field), which draws nothing.
    Q_PROPERTY(QVariant image READ image_value WRITE set_image_value NOTIFY imageChanged)
    // Whether the image has something to draw (at least 1 x 1 pixel).
    Q_PROPERTY(bool has_image READ has_image NOTIFY imageChanged)
public:
    explicit ProgramPicture(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void set_image(const QImage& image);
    QVariant image_value() const { return QVariant(image_); }
    void set_image_value(const QVariant& value);
    bool has_image() const { return !image_.isNull() && image_.width() > 0 && image_.height() > 0; }

    // The rectangle the picture covers inside a box of `box`: fitted, centred.
    static QRectF fitted(const QSizeF& picture, const QSizeF& box);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QImage image_;
};

}  // namespace brenvo::ui
