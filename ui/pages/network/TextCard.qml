import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// A card of the speed-test view: a caption over a text that wraps within the
// card (24 px narrower than it), the card as high as the two need.
Rectangle {
    id: card

    property string title: ""
    property string body: ""
    property int title_size: 12
    property color title_color: Theme.text_faint
    property int body_size: 13
    property color body_color: Theme.text
    property real gap: 4

    Layout.fillWidth: true
    Layout.minimumHeight: column.implicitHeight + 24
    Layout.preferredHeight: column.implicitHeight + 24
    Layout.maximumHeight: column.implicitHeight + 24
    implicitHeight: column.implicitHeight + 24
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: Math.max(0, card.width - 24)
        spacing: card.gap

        AppText {
            objectName: "title"
            Layout.fillWidth: true
            text: card.title
            font.pixelSize: card.title_size
            color: card.title_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "body"
            Layout.fillWidth: true
            text: card.body
            font.pixelSize: card.body_size
            color: card.body_color
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
