import QtQuick
import QtQuick.Layouts
import Brenvo

// A read-only figure over its caption on a small rounded panel, 52 px high;
// tiles sharing a row layout get equal widths.
Rectangle {
    id: root

    property string value: ""
    property string label: ""
    property int tone: 0

    implicitHeight: 52
    Layout.minimumHeight: 52
    Layout.maximumHeight: 52
    Layout.minimumWidth: 0
    Layout.preferredWidth: 0
    Layout.fillWidth: true
    radius: 12
    color: Theme.surface_alt

    AppText {
        objectName: "figure"
        x: 8
        y: 8
        width: Math.max(root.width - 16, 0)
        height: 20
        text: root.value
        font.pixelSize: 13
        font.weight: Font.Bold
        color: root.tone === 1 ? Theme.success : Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppText {
        objectName: "caption"
        x: 8
        y: 28
        width: Math.max(root.width - 16, 0)
        height: 16
        text: root.label
        font.pixelSize: 11
        color: Theme.text_faint
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
