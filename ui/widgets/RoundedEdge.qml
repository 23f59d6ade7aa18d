import QtQuick
import Brenvo

// The rounded edge of a surface, drawn over its content: the renderer clips
// to rectangles only, so whatever the content paints into a corner is covered
// here with the colour around the surface, and the border is drawn last.
Item {
    id: edge

    property real corner_radius: 0
    // What lies around the surface.
    property color outside_color: "transparent"
    property color border_color: "transparent"
    property real border_width: 0

    readonly property real r: Math.max(0, Math.min(edge.corner_radius, edge.width / 2, edge.height / 2))

    // Drawn above every sibling, whatever their order.
    z: 1

    VectorPath {
        objectName: "corner_masks"
        anchors.fill: parent
        visible: edge.r > 0
        fill_color: edge.outside_color
        // Each corner: the square's corner point, then back along the
        // quarter circle that the surface's outline follows.
        outline: {
            const r = edge.r, w = edge.width, h = edge.height;
            const arc = " A " + r + " " + r + " 0 0 0 ";
            return "M 0 0 L " + r + " 0" + arc + "0 " + r + " Z"
                + " M " + w + " 0 L " + w + " " + r + arc + (w - r) + " 0 Z"
                + " M " + w + " " + h + " L " + (w - r) + " " + h + arc + w + " " + (h - r) + " Z"
                + " M 0 " + h + " L 0 " + (h - r) + arc + r + " " + h + " Z";
        }
    }

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        visible: edge.border_width > 0
        color: "transparent"
        radius: edge.r
        border.width: edge.border_width
        border.color: edge.border_color
    }
}
