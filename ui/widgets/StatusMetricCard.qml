import QtQuick
import QtQuick.Layouts
import Brenvo

// One card of the overview's status strip: title, a large value coloured by
// `tone` (0 accent, 1 success, 2 warning, 3 danger, else the text colour)
// and a caption. Every click on the card fires `clicked`.
Rectangle {
    id: root

    property string title: ""
    property string caption: ""
    property string value: ""
    property int tone: 0
    signal clicked

    readonly property color value_color: {
        switch (root.tone) {
        case 0: return Theme.accent;
        case 1: return Theme.success;
        case 2: return Theme.warning;
        case 3: return Theme.danger;
        }
        return Theme.text;
    }

    implicitWidth: Math.max(title_text.implicitWidth, value_text.implicitWidth, caption_text.implicitWidth) + 28
    implicitHeight: Math.max(lines.implicitHeight + 28, 0)
    Layout.minimumWidth: implicitWidth
    Layout.preferredWidth: implicitWidth
    Layout.fillWidth: true
    Layout.minimumHeight: Sizes.tool_card_height
    Layout.fillHeight: true
    radius: Sizes.card_radius
    color: touch.containsMouse ? Theme.hover : Theme.surface

    Column {
        id: lines
        x: 14
        y: (root.height - height) / 2
        width: Math.max(root.width - 28, 0)
        spacing: 4

        AppText {
            id: title_text
            objectName: "title"
            width: parent.width
            clip: true
            text: root.title
            font.pixelSize: 12
            color: Theme.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            id: value_text
            objectName: "value"
            width: parent.width
            clip: true
            text: root.value
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: root.value_color
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            id: caption_text
            objectName: "caption"
            width: parent.width
            clip: true
            text: root.caption
            font.pixelSize: 11
            color: Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ClickArea {
        id: touch
        objectName: "touch"
        onClicked: root.clicked()
    }
}
