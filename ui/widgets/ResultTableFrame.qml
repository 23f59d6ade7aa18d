import QtQuick
import QtQuick.Shapes
import Brenvo

// The rounded 1 px outline of a result table, placed over the table as its
// last child: the renderer cannot clip the table to a rounded shape, so the
// outline is drawn on top, half a pixel inside the bounds. `corner_color`,
// the colour behind the table, paints the four corners outside the outline,
// so square row backgrounds do not show past it.
Shape {
    id: root

    property color corner_color: "transparent"

    readonly property real corner: Math.max(Sizes.card_radius - 0.5, 0)
    readonly property string outline: {
        var r = root.corner, w = root.width, h = root.height;
        var arc = " A " + r + " " + r + " 0 0 1 ";
        return "M " + (0.5 + r) + " 0.5"
            + " L " + (w - 0.5 - r) + " 0.5" + arc + (w - 0.5) + " " + (0.5 + r)
            + " L " + (w - 0.5) + " " + (h - 0.5 - r) + arc + (w - 0.5 - r) + " " + (h - 0.5)
            + " L " + (0.5 + r) + " " + (h - 0.5) + arc + "0.5 " + (h - 0.5 - r)
            + " L 0.5 " + (0.5 + r) + arc + (0.5 + r) + " 0.5 Z";
    }

    antialiasing: true

    ShapePath {
        strokeColor: "transparent"
        fillColor: root.corner_color
        fillRule: ShapePath.OddEvenFill
        PathSvg { path: "M 0 0 L " + root.width + " 0 L " + root.width + " " + root.height + " L 0 " + root.height + " Z " + root.outline }
    }

    ShapePath {
        strokeWidth: 1
        strokeColor: Theme.border_strong
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        miterLimit: 4
        PathSvg { path: root.outline }
    }
}
