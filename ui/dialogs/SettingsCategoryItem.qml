import QtQuick
import Brenvo
import "../widgets"

// A category of the settings sidebar. The pointer only lights it up.
Rectangle {
    id: category

    property string icon: ""
    property string title: ""
    property string description: ""
    property bool selected: false

    radius: Sizes.panel_radius
    color: category.selected ? Theme.accent_faint : touch.containsMouse ? Theme.hover : "transparent"

    SizedIcon {
        x: 10
        y: 10
        size: 34
        radius: 12
        icon_size: 18
        icon: category.icon
        tone: 0
        filled: category.selected
    }

    Column {
        x: 54
        y: 10
        width: category.width - 64
        height: 38
        spacing: 2

        AppText {
            objectName: "category_title"
            width: parent.width
            text: category.title
            font.pixelSize: 13
            color: category.selected ? Theme.accent : Theme.text
            verticalAlignment: Text.AlignVCenter
        }

        AppText {
            objectName: "category_description"
            width: parent.width
            text: category.description
            font.pixelSize: 11
            color: Theme.text_faint
            elide: Text.ElideRight
        }
    }

    ClickArea {
        id: touch
    }
}
