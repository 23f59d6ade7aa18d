#include "program_picture.h"

#include <QPainter>

namespace brenvo::ui {

ProgramPicture::ProgramPicture(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ProgramPicture::set_image(const QImage& image) {
    // Compared by content: the model hands a new QImage for every read, and
    // an equal picture needs no repaint.
    if (image == image_) return;
    image_ = image;
    emit imageChanged();
    update();
}

void ProgramPicture::set_image_value(const QVariant& value) {
    set_image(value.canConvert<QImage>() ? value.value<QImage>() : QImage());
}

QRectF ProgramPicture::fitted(const QSizeF& picture, const QSizeF& box) {
    if (picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0) return {};
    const QSizeF size = picture.scaled(box, Qt::KeepAspectRatio);
    return {(box.width() - size.width()) / 2, (box.height() - size.height()) / 2, size.width(),
            size.height()};
}

void ProgramPicture::paint(QPainter* painter) {
    if (!has_image()) return;
    const QRectF target = fitted(image_.size(), size());
    if (target.isEmpty()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, image_);
}

}  // namespace brenvo::ui
