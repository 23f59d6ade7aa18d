import QtQuick
import QtQuick.Shapes

// One outline of a glyph, fitted into its box: the usable area is the box
// less the pen, the 24 x 24 view box is scaled uniformly and centred in it.
Item {
    id: glyph

    property var outline: null
    property color color: "transparent"

    readonly property real pen: outline ? outline.stroke : 0
    readonly property real fit: Math.max(0, Math.min((width - pen) / 24, (height - pen) / 24))

    Shape {
        x: (glyph.width - 24 * glyph.fit) / 2
        y: (glyph.height - 24 * glyph.fit) / 2
        width: 24
        height: 24
        scale: glyph.fit
        transformOrigin: Item.TopLeft
        visible: glyph.fit > 0 && glyph.outline !== null

        ShapePath {
            strokeWidth: glyph.fit > 0 ? glyph.pen / glyph.fit : 0
            strokeColor: glyph.color
            fillColor: glyph.outline && glyph.outline.filled ? glyph.color : "transparent"
            fillRule: ShapePath.WindingFill
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: glyph.outline ? glyph.outline.path : "" }
        }
    }
}
