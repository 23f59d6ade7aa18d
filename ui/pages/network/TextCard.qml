import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// A card of the speed-test view: a caption over a text that wraps within the
// card (24 px narrower than it), the card as high as the two need.
PaddedCard {
    id: card

    property string title: ""
    property string body: ""
    property int title_size: 12
    property color title_color: Theme.text_faint
    property int body_size: 13
    property color body_color: Theme.text
    property real gap: 4

    Layout.fillWidth: true
    Layout.minimumHeight: card.implicitHeight
    Layout.preferredHeight: card.implicitHeight
    Layout.maximumHeight: card.implicitHeight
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
