import QtQuick
import QtQuick.Layouts
import Brenvo
import "../icons"

// The program's push button: glyph at 10 px, label at 38 px, in the plain,
// `primary` or `danger` look. The content stays left-aligned in a wider
// button and runs past the right edge of a narrower one. In a layout set
// `Layout.preferredHeight` for another height; elsewhere `height`.
Rectangle {
    id: root

    property string text: ""
    property string icon: ""
    property bool primary: false
    property bool danger: false
    signal clicked

    readonly property bool pressed: touch.pressed
    readonly property bool hovered: touch.containsMouse
    // primary wins over danger
    readonly property int kind: root.primary ? 1 : root.danger ? 2 : 0

    readonly property color label_color: !root.enabled ? Theme.text_faint
        : root.kind === 1 ? "#ffffff" : root.kind === 2 ? Theme.danger : Theme.text
    readonly property color glyph_color: !root.enabled ? Theme.text_faint
        : root.kind === 1 ? "#ffffff" : root.kind === 2 ? Theme.danger : Theme.text_secondary

    implicitWidth: label.implicitWidth + Sizes.icon_size + 26
    implicitHeight: Sizes.control_height
    Layout.minimumWidth: implicitWidth
    Layout.preferredWidth: implicitWidth
    Layout.fillWidth: false

    radius: Sizes.control_radius
    border.width: 1
    border.color: !root.enabled ? Theme.border
        : root.kind === 1 ? Theme.accent : root.kind === 2 ? "#f2cdd3" : Theme.border
    color: {
        if (!root.enabled) return Theme.surface_alt;
        if (root.kind === 1) return root.pressed ? "#1d4ed8" : root.hovered ? "#3b72e8" : Theme.accent;
        if (root.kind === 2) return root.pressed || root.hovered ? Theme.danger_soft : Theme.surface;
        return root.pressed ? Theme.border : root.hovered ? Theme.hover : Theme.surface;
    }

    AppIcon {
        objectName: "glyph"
        x: 10
        y: (root.height - Sizes.icon_size) / 2
        width: Sizes.icon_size
        height: Sizes.icon_size
        name: root.icon
        color: root.glyph_color
    }

    AppText {
        id: label
        objectName: "label"
        x: Sizes.icon_size + 16
        y: (root.height - height) / 2
        text: root.text
        font.pixelSize: 13
        color: root.label_color
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ClickArea {
        id: touch
        objectName: "touch"
        cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.enabled) root.clicked()
    }
}
