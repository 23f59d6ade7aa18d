import QtQuick
import Brenvo

// Eight dots on a square, clockwise from the top; dot `step` mod 8 is lit
// and its two neighbours are tinted. The diagonal dots sit a quarter of the
// side in from the corners, not on a circle.
Item {
    id: root

    property int step: 0
    property real size: 44
    property real dot_size: 8
    property color color: Theme.accent

    readonly property int lit: ((root.step % 8) + 8) % 8
    readonly property real mid: (root.size - root.dot_size) / 2
    readonly property real near: root.size / 4 - root.dot_size / 2
    readonly property real far: 3 * root.size / 4 - root.dot_size / 2
    readonly property real end: root.size - root.dot_size

    function dot_color(i) {
        if (i === root.lit) return root.color;
        if (i === (root.lit + 1) % 8 || i === (root.lit + 7) % 8) return Theme.danger_soft;
        return Theme.track;
    }

    implicitWidth: root.size
    implicitHeight: root.size

    component Dot: Rectangle {
        width: height
        radius: height / 2
    }

    Dot { objectName: "dot0"; x: root.mid; y: 0; height: root.dot_size; color: root.dot_color(0) }
    Dot { objectName: "dot1"; x: root.far; y: root.near; height: root.dot_size; color: root.dot_color(1) }
    Dot { objectName: "dot2"; x: root.end; y: root.mid; height: root.dot_size; color: root.dot_color(2) }
    Dot { objectName: "dot3"; x: root.far; y: root.far; height: root.dot_size; color: root.dot_color(3) }
    Dot { objectName: "dot4"; x: root.mid; y: root.end; height: root.dot_size; color: root.dot_color(4) }
    Dot { objectName: "dot5"; x: root.near; y: root.far; height: root.dot_size; color: root.dot_color(5) }
    Dot { objectName: "dot6"; x: 0; y: root.mid; height: root.dot_size; color: root.dot_color(6) }
    Dot { objectName: "dot7"; x: root.near; y: root.near; height: root.dot_size; color: root.dot_color(7) }
}
