import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// One entry of the navigation list: icon box, title and one-line description.
Rectangle {
    id: root

    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property int accent: 4
    property bool active: false
    signal clicked

    implicitWidth: 192
    implicitHeight: Sizes.nav_row_height
    radius: Sizes.panel_radius
    color: root.active ? Theme.accent_faint : touch.containsMouse ? Theme.hover : "transparent"

    SizedIcon {
        objectName: "icon_box"
        x: 10
        y: 10
        size: Sizes.nav_icon_size
        icon_size: Sizes.nav_glyph_size
        radius: Sizes.nav_icon_radius
        icon: root.icon
        tone: root.accent
        filled: root.active
    }

    ColumnLayout {
        x: 56
        y: 10
        width: Math.max(0, root.width - 66)
        height: Sizes.nav_row_height - 20
        spacing: 2

        Text {
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: root.active ? Theme.accent : Theme.text
            clip: true
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            text: root.subtitle
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: root.active ? "#5e78ac" : Theme.text_faint
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillHeight: true
        }
    }

    ClickArea {
        id: touch
        onClicked: root.clicked()
    }
}
