import QtQuick
import QtQuick.Layouts
import Brenvo

// A clickable catalogue card: tinted tile, title and a wrapping
// description centred as a block; the whole card is the click target.
Rectangle {
    id: root

    property string icon: ""
    property string title: ""
    property string description: ""
    property int tone: 0
    signal clicked

    implicitWidth: 82 + title_text.implicitWidth
    implicitHeight: Sizes.tool_card_height
    radius: Sizes.card_radius
    color: touch.containsMouse ? Theme.hover : Theme.surface

    SizedIcon {
        objectName: "tile"
        x: Sizes.card_padding
        y: (root.height - Sizes.icon_tile_size) / 2
        icon: root.icon
        tone: root.tone
    }

    Item {
        objectName: "text_column"
        x: Sizes.card_padding + Sizes.icon_tile_size + 12
        y: Sizes.card_padding
        width: Math.max(root.width - 82, 0)
        height: Math.max(root.height - 2 * Sizes.card_padding, 0)
        clip: true

        ColumnLayout {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: Sizes.tool_text_gap

            AppText {
                id: title_text
                objectName: "title"
                Layout.fillWidth: true
                text: root.title
                font.pixelSize: 16
                color: Theme.text
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "description"
                Layout.fillWidth: true
                text: root.description
                font.pixelSize: 12
                color: Theme.text_faint
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    ClickArea {
        id: touch
        objectName: "touch"
        onClicked: root.clicked()
    }
}
