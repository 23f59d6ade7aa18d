import QtQuick
import Brenvo

// A caption, a value and (while `copyable`) a copy button at the right end.
// The field copies nothing itself: `copy` asks the page to.
Item {
    id: root

    property string label: ""
    property string value: ""
    property bool copyable: true
    property bool copy_enabled: true
    signal copy

    implicitHeight: 38
    height: 38

    AppText {
        objectName: "caption"
        x: 0
        y: (38 - height) / 2
        width: 74
        text: root.label
        font.pixelSize: 12
        color: Theme.text_faint
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    AppText {
        objectName: "value"
        x: 78
        y: (38 - height) / 2
        width: Math.max(root.width - 78 - (root.copyable ? 40 : 0), 0)
        text: root.value
        font.pixelSize: 13
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Loader {
        objectName: "copy_loader"
        x: root.width - 32
        y: 3
        active: root.copyable
        // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
        // ids into a component (the runtime resolves them in this file's context),
        // so its "unqualified" check is off inside those components only.
        // qmllint disable unqualified
        sourceComponent: IconButton {
            objectName: "copy_button"
            icon: "copy"
            size: 32
            enabled: root.copy_enabled
            onClicked: root.copy()
        }
        // qmllint enable unqualified
    }
}
