import QtQuick
import Brenvo

// One outline of a glyph, fitted into its box: the usable area is the box
// less the pen, the 24 x 24 view box is scaled uniformly and centred in it.
// Painted into an image, which the renderer clips and repaints like any item.
GlyphItem {
    id: glyph

    property var outline: null

    readonly property real pen: outline ? outline.stroke : 0
    readonly property real fit: Math.max(0, Math.min((width - pen) / 24, (height - pen) / 24))

    path: outline ? outline.path : ""
    stroke: pen
    filled: outline ? outline.filled : false
    visible: fit > 0 && outline !== null
}
