import QtQuick
import Brenvo
import "../icons"

// One line of a pop-up menu: glyph and label, highlighted under the pointer.
// The menu sets the width; a label that does not fit is cut 10 px from the
// right end.
Rectangle {
    id: root

    property string icon: ""
    property string text: ""
    property bool danger: false
    signal clicked

    implicitHeight: Sizes.menu_entry_height
    radius: 12
    color: touch.containsMouse ? (root.danger ? Theme.danger_soft : Theme.hover) : "transparent"

    AppIcon {
        objectName: "glyph"
        x: 12
        y: (Sizes.menu_entry_height - Sizes.icon_size) / 2
        width: Sizes.icon_size
        height: Sizes.icon_size
        name: root.icon
        color: root.danger ? Theme.danger : Theme.text_secondary
    }

    AppText {
        objectName: "label"
        x: 42
        width: Math.max(0, root.width - 52)
        height: Sizes.menu_entry_height
        clip: true
        text: root.text
        font.pixelSize: 13
        color: root.danger ? Theme.danger : Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ClickArea {
        id: touch
        objectName: "touch"
        onClicked: root.clicked()
    }
}
