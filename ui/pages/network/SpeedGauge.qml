import QtQuick
import QtQuick.Shapes
import Brenvo
import "../../widgets"
import "gauge.js" as Gauge

// The 270-degree speed dial: track, value arc, ticks, needle and hub, the
// number with its unit, the megabytes per second and a caption, the scale's
// two ends under the dial. While a test runs it shows `live_value`, else
// `result_value`; everything drawn follows from the six inputs.
Item {
    id: gauge

    property real live_value: 0
    property real result_value: 0
    property real max_value: 100
    property bool running: false
    property string caption: "点击开始测速"
    property string unit: "Mbps"

    readonly property real shown_value: Gauge.shown_value(gauge.running, gauge.live_value, gauge.result_value)
    readonly property real fraction: Gauge.fraction(gauge.shown_value, gauge.max_value)
    readonly property real needle_angle: Gauge.angle(gauge.fraction)
    readonly property bool arc_shown: Gauge.arc_shown(gauge.fraction)
    readonly property color arc_color: {
        const band = Gauge.arc_band(gauge.fraction);
        return band === 0 ? Theme.success : band === 1 ? Theme.warning : Theme.danger;
    }
    readonly property string number_text: Gauge.number_text(gauge.shown_value)
    readonly property string megabytes_text: Gauge.megabytes_text(gauge.running, gauge.result_value)
    readonly property string end_label: Gauge.end_label(gauge.max_value)

    implicitWidth: 240
    implicitHeight: 240

    // One stroked path over the whole dial.
    component DialPath: Shape {
        id: dial_path
        property string path: ""
        property color stroke: "transparent"
        property real stroke_width: 1
        x: 0
        y: 0
        width: 240
        height: 240
        antialiasing: true
        ShapePath {
            strokeWidth: dial_path.stroke_width
            strokeColor: dial_path.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathSvg { path: dial_path.path }
        }
    }

    // The strokes are shape nodes, which the software renderer neither clips
    // nor repaints reliably once the page host scrolls them: drawn into a
    // layer, the dial reaches the scene as one image, clipped and damaged
    // like any other.
    Item {
        objectName: "dial"
        width: 240
        height: 240
        layer.enabled: true

        DialPath {
            objectName: "track"
            path: Gauge.track_path()
            stroke: Theme.track
            stroke_width: 14
        }

        Loader {
            objectName: "value_arc_loader"
            active: gauge.arc_shown
            // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
            // ids into a component (the runtime resolves them in this file's context),
            // so its "unqualified" check is off inside those components only.
            // qmllint disable unqualified
            sourceComponent: DialPath {
                objectName: "value_arc"
                path: Gauge.arc_path(gauge.fraction)
                stroke: gauge.arc_color
                stroke_width: 14
            }
            // qmllint enable unqualified
        }

        Repeater {
            model: Gauge.tick_count
            DialPath {
                required property int index
                objectName: "tick_" + index
                path: Gauge.tick_path(index)
                stroke: Theme.text_faint
                stroke_width: 1.5
            }
        }

        DialPath {
            objectName: "needle"
            path: Gauge.needle_path(gauge.fraction)
            stroke: gauge.running ? Theme.accent : Theme.text
            stroke_width: 3
        }
    }

    Rectangle {
        objectName: "hub"
        x: 113
        y: 113
        width: 14
        height: 14
        radius: 7
        color: Theme.surface
        border.width: 2
        border.color: gauge.running ? Theme.accent : Theme.text_secondary
    }

    component DialText: AppText {
        x: 0
        width: 240
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    DialText {
        objectName: "number"
        y: 134
        text: gauge.number_text
        font.pixelSize: 44
        font.weight: Font.ExtraBold
        color: Theme.text
    }
    DialText {
        objectName: "unit"
        y: 180
        text: gauge.unit
        font.pixelSize: 13
        color: Theme.text_faint
    }
    DialText {
        objectName: "megabytes"
        y: 200
        text: gauge.megabytes_text
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.accent
    }
    DialText {
        objectName: "caption"
        y: 220
        text: gauge.caption
        font.pixelSize: 12
        color: Theme.text_secondary
    }
    DialText {
        objectName: "scale_start"
        y: 210
        width: 56
        text: "0"
        font.pixelSize: 10
        color: Theme.text_faint
    }
    DialText {
        objectName: "scale_end"
        x: 184
        y: 210
        width: 56
        text: gauge.end_label
        font.pixelSize: 10
        color: Theme.text_faint
    }
}
