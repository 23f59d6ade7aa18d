import QtQuick
import Brenvo
import "../icons"

// A 38 x 36 title-bar button; `active` keeps it highlighted while the panel
// it opens is shown.
Rectangle {
    id: root

    property string icon: ""
    property bool active: false
    signal clicked

    readonly property color glyph_color: root.active || touch.containsMouse ? Theme.text : Theme.text_secondary

    implicitWidth: Sizes.title_button_width
    implicitHeight: Sizes.title_bar_height
    color: root.active ? Theme.hover : touch.pressed ? Theme.border : touch.containsMouse ? Theme.hover : "transparent"

    AppIcon {
        objectName: "icon"
        x: (Sizes.title_button_width - 18) / 2
        y: (Sizes.title_bar_height - 18) / 2
        width: 18
        height: 18
        name: root.icon
        color: root.glyph_color
    }

    ClickArea {
        id: touch
        onClicked: root.clicked()
    }
}
