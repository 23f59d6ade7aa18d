import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One folder of the scan scope: its name over its path and "移除", with a
// divider under every row but the last.
Item {
    id: row

    property var entry: ({})
    property int row_index: 0

    readonly property real text_width: Math.max(0, row.width - 164)

    // A field of the entry as text; a missing or null one shows nothing.
    function field(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(row.entry, name);
        // qmllint enable
    }

    objectName: "scope_folder_row_" + row.row_index
    implicitHeight: 64
    height: 64
    Layout.minimumHeight: 64
    Layout.maximumHeight: 64

    SizedIcon {
        objectName: "folder_icon"
        x: 14
        y: 13
        icon: "folder"
        size: 38
        radius: 12
        icon_size: 18
        tone: 0
    }
    AppText {
        objectName: "folder_label"
        x: 64
        y: 8
        width: row.text_width
        height: 20
        text: row.field("name")
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppText {
        objectName: "folder_path"
        x: 64
        y: 31
        width: row.text_width
        height: 18
        text: row.field("path")
        font.pixelSize: 11
        color: Theme.text_faint
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppButton {
        objectName: "remove_button"
        x: row.width - 84
        y: 17
        width: 72
        height: 30
        icon: "trash"
        text: "移除"
        danger: true
        enabled: !Adapter.folder_picker_busy
        onClicked: Adapter.remove_duplicate_folder(row.row_index)
    }
    Rectangle {
        objectName: "row_divider"
        visible: row.row_index + 1 < Adapter.duplicate_scan_folders.count
        x: 64
        y: 63
        width: Math.max(0, row.width - 76)
        height: 1
        color: Theme.border
    }
}
