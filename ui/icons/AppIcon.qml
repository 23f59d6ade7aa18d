import QtQuick
import QtQuick.Shapes
import "glyphs.js" as Glyphs

// A named vector glyph. The stroke keeps its width in pixels at every icon
// size: the outline is scaled, the pen is not.
Item {
    id: root

    property string name: ""
    property color color: Theme.text_secondary
    readonly property bool known: Glyphs.isKnown(name)

    implicitWidth: 22
    implicitHeight: 22

    Repeater {
        model: Glyphs.outlinesFor(root.name)

        Shape {
            id: glyph

            required property var modelData
            readonly property real pen: modelData.stroke
            readonly property real fit: Math.max(0, Math.min((root.width - pen) / 24, (root.height - pen) / 24))

            x: (root.width - 24 * fit) / 2
            y: (root.height - 24 * fit) / 2
            width: 24
            height: 24
            scale: fit
            transformOrigin: Item.TopLeft
            visible: fit > 0

            ShapePath {
                strokeWidth: glyph.fit > 0 ? glyph.pen / glyph.fit : 0
                strokeColor: root.color
                fillColor: glyph.modelData.filled ? root.color : "transparent"
                fillRule: ShapePath.WindingFill
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: glyph.modelData.path }
            }
        }
    }
}
