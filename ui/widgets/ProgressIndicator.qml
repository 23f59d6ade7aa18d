import QtQuick
import QtQuick.Shapes
import Brenvo
import "percent.js" as Percent

// A progress ring: a faint track circle and an arc over it, drawn in a
// 100 x 100 view box fitted into the widget less the pen (the same fitting
// as the glyphs), so the stroke keeps `thickness` pixels at every size.
// `indeterminate` turns a fixed 0.72-turn arc by 20 degrees per `frame`.
Item {
    id: root

    property real progress: 0
    property bool indeterminate: false
    property int frame: 0
    property bool show_label: true
    property color color: Theme.warning
    property real thickness: 4
    property real ring_radius: 0
    property real label_font_size: 11

    readonly property real shown: Percent.clamp01(root.progress)
    readonly property real radius_units: root.ring_radius > 0 ? root.ring_radius : root.show_label ? 34 : 36
    readonly property real sweep: root.indeterminate ? 0.72 : Math.max(0.001, Math.min(0.999, root.shown))
    readonly property int turn_step: ((root.frame % 18) + 18) % 18
    readonly property real start_angle: root.indeterminate ? root.turn_step / 18 * 360 - 90 : -90
    readonly property real end_angle: root.start_angle + root.sweep * 360
    readonly property point start_point: root.ring_point(root.start_angle)
    readonly property point end_point: root.ring_point(root.end_angle)
    readonly property bool large_arc: root.sweep > 0.5
    readonly property bool arc_shown: root.indeterminate || root.shown > 0
    readonly property bool label_shown: root.show_label && !root.indeterminate
    // View-box units per pixel side of the fitted square.
    readonly property real fit: Math.max(0, (Math.min(root.width, root.height) - root.thickness) / 100)

    function ring_point(degrees) {
        var a = degrees * Math.PI / 180;
        return Qt.point(50 + root.radius_units * Math.cos(a), 50 + root.radius_units * Math.sin(a));
    }

    implicitWidth: 52
    implicitHeight: 52

    // The 100 x 100 view box scaled by `fit` and centred in a box of
    // `box_width` x `box_height`; pens are given in view-box units.
    component RingShape: Shape {
        property real fit: 0
        property real box_width: 0
        property real box_height: 0
        x: (box_width - 100 * fit) / 2
        y: (box_height - 100 * fit) / 2
        width: 100
        height: 100
        scale: fit
        transformOrigin: Item.TopLeft
        visible: fit > 0
        antialiasing: true
    }

    RingShape {
        objectName: "track"
        fit: root.fit
        box_width: root.width
        box_height: root.height
        ShapePath {
            strokeWidth: root.fit > 0 ? root.thickness / root.fit : 0
            strokeColor: Theme.track
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathSvg {
                path: "M 50 " + (50 - root.radius_units)
                    + " A " + root.radius_units + " " + root.radius_units + " 0 0 1 50 " + (50 + root.radius_units)
                    + " A " + root.radius_units + " " + root.radius_units + " 0 0 1 50 " + (50 - root.radius_units)
            }
        }
    }

    Loader {
        objectName: "arc_loader"
        anchors.fill: parent
        active: root.arc_shown
        // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
        // ids into a component (the runtime resolves them in this file's context),
        // so its "unqualified" check is off inside those components only.
        // qmllint disable unqualified
        sourceComponent: Item {
            RingShape {
                objectName: "arc"
                fit: root.fit
                box_width: root.width
                box_height: root.height
                ShapePath {
                    strokeWidth: root.fit > 0 ? root.thickness / root.fit : 0
                    strokeColor: root.color
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathSvg {
                        path: "M " + root.start_point.x + " " + root.start_point.y
                            + " A " + root.radius_units + " " + root.radius_units + " 0 "
                            + (root.large_arc ? 1 : 0) + " 1 " + root.end_point.x + " " + root.end_point.y
                    }
                }
            }
        }
        // qmllint enable unqualified
    }

    Loader {
        objectName: "label_loader"
        anchors.fill: parent
        active: root.label_shown
        // qmllint disable unqualified
        sourceComponent: AppText {
            objectName: "percent"
            text: Percent.text(root.progress)
            font.pixelSize: root.label_font_size
            font.weight: Font.DemiBold
            color: root.color
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // qmllint enable unqualified
    }
}
