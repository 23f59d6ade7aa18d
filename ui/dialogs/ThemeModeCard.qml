import QtQuick
import Brenvo
import "../widgets"

// A card to pick an appearance with: icon, title and description, drawn
// highlighted while selected. It only reports clicks; its user decides what
// is selected.
Rectangle {
    id: card

    property string icon: ""
    property string title: ""
    property string description: ""
    property bool selected: false
    signal clicked()

    height: 76
    radius: Sizes.panel_radius
    border.width: 1
    border.color: card.selected ? Theme.accent : Theme.border
    color: card.selected ? Theme.accent_faint : touch.containsMouse ? Theme.hover : Theme.surface

    SizedIcon {
        objectName: "theme_card_icon"
        x: 14
        y: 14
        size: 38
        radius: 14
        icon_size: 20
        icon: card.icon
        tone: 0
        filled: card.selected
    }

    Column {
        x: 64
        y: 14
        width: card.width - 78
        height: 48
        spacing: 4

        AppText {
            objectName: "theme_card_title"
            width: parent.width
            text: card.title
            font.pixelSize: 14
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
        }

        AppText {
            objectName: "theme_card_description"
            width: parent.width
            text: card.description
            font.pixelSize: 12
            color: Theme.text_faint
            wrapMode: Text.Wrap
        }
    }

    ClickArea {
        id: touch
        objectName: "theme_card_touch"
        onClicked: card.clicked()
    }
}
