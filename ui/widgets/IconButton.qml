import QtQuick
import Brenvo
import "../icons"

// A square button that shows only a glyph (dialog close, copy, back).
Rectangle {
    id: root

    property string icon: ""
    property real size: Sizes.control_height
    signal clicked

    implicitWidth: root.size
    implicitHeight: root.size
    radius: Sizes.control_radius
    border.width: 1
    border.color: Theme.border
    color: !root.enabled ? Theme.surface_alt
        : touch.pressed ? Theme.border : touch.containsMouse ? Theme.hover : Theme.surface

    AppIcon {
        objectName: "glyph"
        x: (root.size - Sizes.icon_size) / 2
        y: (root.size - Sizes.icon_size) / 2
        width: Sizes.icon_size
        height: Sizes.icon_size
        name: root.icon
        color: root.enabled ? Theme.text_secondary : Theme.text_faint
    }

    ClickArea {
        id: touch
        objectName: "touch"
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.enabled) root.clicked()
    }
}
