import QtQuick
import Brenvo

// An on/off switch. A click flips `checked` and then reports the new state;
// a write of `checked` from outside only moves the knob.
Rectangle {
    id: toggle

    property bool checked: false
    signal toggled(bool value)

    width: 48
    height: 26
    radius: 13
    color: toggle.checked ? Theme.accent : Theme.border_strong

    Rectangle {
        objectName: "toggle_knob"
        x: toggle.checked ? 24 : 2
        y: 2
        width: 22
        height: 22
        radius: 11
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    MouseArea {
        objectName: "toggle_touch"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            toggle.checked = !toggle.checked;
            toggle.toggled(toggle.checked);
        }
    }
}
