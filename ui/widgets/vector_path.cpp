#include "vector_path.h"

#include <QBrush>
#include <QMatrix4x4>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QRegion>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <algorithm>

#include "icons/glyph_item.h"

namespace brenvo::ui {

namespace {

class VectorPathNode : public QSGRenderNode {
public:
    void render(const RenderState* state) override {
        if (!window) return;
        auto* painter = static_cast<QPainter*>(
            window->rendererInterface()->getResource(window, QSGRendererInterface::PainterResource));
        if (!painter) return;
        // The renderer saves the painter's state around each node and
        // restores it after, so what is set here stays with this node.
        // The part of the window to repaint, in window coordinates (so set
        // before the item's transform). Empty when the item's clipping
        // container hides it whole: then there is nothing to paint, not
        // everything.
        const QRegion* clip = state->clipRegion();
        if (clip && clip->isEmpty()) return;
        if (clip) painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawPath(path);
    }
    StateFlags changedStates() const override { return {}; }
    // Only what lies in rect() is drawn, so the renderer repaints no more
    // of the window than that around a change.
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds; }

    QQuickWindow* window = nullptr;
    QPainterPath path;
    QPen pen{Qt::NoPen};
    QBrush brush{Qt::NoBrush};
    QRectF bounds;
};

}  // namespace

VectorPath::VectorPath(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void VectorPath::set_outline(const QString& value) {
    if (value == outline_) return;
    outline_ = value;
    path_ = parse_glyph_outline(value);
    path_.setFillRule(Qt::OddEvenFill);
    emit outline_changed();
    update();
}

void VectorPath::set_fill_color(const QColor& value) {
    if (value == fill_color_) return;
    fill_color_ = value;
    emit fill_color_changed();
    update();
}

void VectorPath::set_stroke_color(const QColor& value) {
    if (value == stroke_color_) return;
    stroke_color_ = value;
    emit stroke_color_changed();
    update();
}

void VectorPath::set_stroke_width(qreal value) {
    if (value == stroke_width_) return;
    stroke_width_ = value;
    emit stroke_width_changed();
    update();
}

QSGNode* VectorPath::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const bool fills = fill_color_.alpha() > 0;
    const bool strokes = stroke_width_ > 0 && stroke_color_.alpha() > 0;
    if (path_.isEmpty() || (!fills && !strokes)) {
        delete old;
        return nullptr;
    }
    auto* node = old ? static_cast<VectorPathNode*>(old) : new VectorPathNode;
    node->window = window();
    node->path = path_;
    node->pen = strokes ? QPen(stroke_color_, stroke_width_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                        : QPen(Qt::NoPen);
    node->brush = fills ? QBrush(fill_color_) : QBrush(Qt::NoBrush);
    // Room for the stroke's outer half and the antialiased edge.
    const qreal margin = std::max<qreal>(1, stroke_width_);
    node->bounds = path_.boundingRect().adjusted(-margin, -margin, margin, margin);
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

}  // namespace brenvo::ui
