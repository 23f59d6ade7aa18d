import QtQuick
import QtQuick.Layouts
import Brenvo
import "../icons"

// One entry of the navigation list: icon box, title and one-line description.
Rectangle {
    id: root

    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property int accent: 4
    property bool active: false
    signal clicked

    // Tone pairs of the icon box: background, glyph.
    readonly property color tone_fill: root.active ? Theme.accent
        : root.accent === 0 ? Theme.accent_soft
        : root.accent === 1 ? Theme.success_soft
        : root.accent === 2 ? Theme.warning_soft
        : root.accent === 3 ? Theme.danger_soft : Theme.track
    readonly property color tone_glyph: root.active ? "#ffffff"
        : root.accent === 0 ? Theme.accent
        : root.accent === 1 ? Theme.success
        : root.accent === 2 ? Theme.warning
        : root.accent === 3 ? Theme.danger : Theme.text_muted

    implicitWidth: 192
    implicitHeight: Sizes.nav_row_height
    radius: Sizes.panel_radius
    color: root.active ? Theme.accent_faint : touch.containsMouse ? Theme.hover : "transparent"

    Rectangle {
        objectName: "icon_box"
        x: 10
        y: 10
        width: Sizes.nav_icon_size
        height: Sizes.nav_icon_size
        radius: Sizes.nav_icon_radius
        color: root.tone_fill

        AppIcon {
            x: (Sizes.nav_icon_size - Sizes.nav_glyph_size) / 2
            y: (Sizes.nav_icon_size - Sizes.nav_glyph_size) / 2
            width: Sizes.nav_glyph_size
            height: Sizes.nav_glyph_size
            name: root.icon
            color: root.tone_glyph
        }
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

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
