import QtQuick
import Brenvo
import "percent.js" as Percent

// A 10 px bar whose fill glides (140 ms, ease-out) to clamp(progress) of the
// width; a new target mid-glide starts from where the fill is.
Rectangle {
    id: root

    property real progress: 0
    property color fill_color: Theme.accent

    readonly property real target_width: Percent.clamp01(root.progress) * root.width
    property real fill_width: target_width
    Behavior on fill_width {
        NumberAnimation {
            duration: 140
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    implicitHeight: 10
    height: 10
    radius: 5
    color: Theme.track

    // The fill stays inside the track's rounded ends without a rounded clip
    // (the renderer clips to rectangles): a fill shorter than the cap is the
    // cap's circle cut at the fill's length.
    Item {
        objectName: "fill"
        width: Math.max(0, Math.min(root.fill_width, root.width))
        height: 10
        clip: true

        Rectangle {
            width: Math.max(parent.width, 10)
            height: 10
            radius: 5
            color: root.fill_color
        }
    }
}
