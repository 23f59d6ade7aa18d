import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The running version beside the offered one. The three cells start at
// their natural widths and share what is left of the row equally; inside a
// column the two lines share the spare height equally, each at the top of
// its share.
Rectangle {
    id: part
    objectName: "update_version_line"

    readonly property real inner_width: part.width - 32
    readonly property real spare: part.inner_width - 28 - current.natural - arrow.implicitWidth - latest.natural
    readonly property real current_width: current.natural + part.spare / 3
    readonly property real arrow_width: arrow.implicitWidth + part.spare / 3
    readonly property real latest_width: latest.natural + part.spare / 3

    Layout.fillWidth: true
    Layout.minimumHeight: 98
    Layout.preferredHeight: 98
    Layout.maximumHeight: 98
    implicitHeight: 98
    radius: 16
    color: Theme.accent_faint

    component VersionColumn: Item {
        id: column
        property string label: ""
        property string version: ""
        property color version_color: Theme.text
        readonly property real natural: Math.max(label_text.implicitWidth, version_text.implicitWidth)
        readonly property real spare: 66 - label_text.implicitHeight - version_text.implicitHeight

        height: 66

        AppText {
            id: label_text
            objectName: "version_label"
            width: column.width
            text: column.label
            font.pixelSize: 12
            color: Theme.text_faint
        }

        AppText {
            id: version_text
            objectName: "version_value"
            y: label_text.implicitHeight + column.spare / 2
            width: column.width
            text: "v" + column.version
            font.pixelSize: 22
            font.weight: 700
            color: column.version_color
        }
    }

    VersionColumn {
        id: current
        objectName: "update_current_column"
        x: 16
        y: 16
        width: part.current_width
        label: "当前版本"
        version: Adapter.update_current_version
    }

    AppText {
        id: arrow
        objectName: "update_version_arrow"
        x: 16 + part.current_width + 14
        y: 16
        width: part.arrow_width
        height: 66
        text: "→"
        font.pixelSize: 24
        color: Theme.accent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    VersionColumn {
        id: latest
        objectName: "update_latest_column"
        x: 16 + part.current_width + 14 + part.arrow_width + 14
        y: 16
        width: part.latest_width
        label: "最新版本"
        version: Adapter.update_latest_version
        version_color: Theme.success
    }
}
