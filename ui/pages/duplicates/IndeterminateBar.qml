import QtQuick
import Brenvo

// A bar whose fill pulses instead of showing a fraction: with each `step` the
// fill grows from 18 % of the track to 50 % and shrinks back, one cycle every
// 18 steps, never narrower than 48 px. It moves only when `step` changes
// and is not animated in between.
Rectangle {
    id: root

    property int step: 0
    property color fill_color: Theme.accent

    readonly property real fill_width: {
        var r = ((root.step % 18) + 18) % 18;
        var t = r / 17;
        var m = t <= 0.5 ? t : 1 - t;
        return Math.max(48, Math.fround((0.18 + 2 * 0.34 * m) * root.width));
    }

    implicitHeight: 8
    radius: 4
    color: Theme.track

    // The fill's own rounded ends match the track's, so a rectangular clip
    // is enough; a track narrower than 48 px cuts the fill at its end.
    Item {
        objectName: "fill_clip"
        width: root.width
        height: root.height
        clip: true

        Rectangle {
            objectName: "fill"
            width: root.fill_width
            height: root.height
            radius: 4
            color: root.fill_color
        }
    }
}
