import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The frame of the overview's two cards: a titled header with a tag, then
// the card's own blocks (its children), stacked under the header. A card
// puts a BlockGap before each block, so the blocks keep their preferred
// heights and share the spare height between them (at least 10 px each).
Rectangle {
    id: root

    property string title: ""
    property string tag_text: ""
    property int tag_tone: 0
    // The blocks under the header.
    default property alias blocks: content.data

    Layout.minimumWidth: 0
    Layout.preferredWidth: 0
    Layout.fillWidth: true
    Layout.fillHeight: true
    implicitHeight: content.implicitHeight + 28
    radius: Sizes.panel_radius
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    clip: true

    ColumnLayout {
        id: content
        x: 14
        y: 14
        width: Math.max(0, root.width - 28)
        height: Math.max(0, root.height - 28)
        spacing: 0

        RowLayout {
            objectName: "card_header"
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            Layout.maximumHeight: 28
            Layout.preferredHeight: 28
            spacing: 0

            AppText {
                objectName: "card_title"
                Layout.preferredHeight: 28
                Layout.preferredWidth: implicitWidth
                text: root.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                Layout.fillWidth: true
            }
            HangingTag {
                objectName: "card_tag"
                text: root.tag_text
                tone: root.tag_tone
            }
        }
    }
}
