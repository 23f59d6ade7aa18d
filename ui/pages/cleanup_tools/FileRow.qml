import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One file of a file list (large files, duplicates): check box, file tile,
// name over path, and the size over "打开位置" and "删除". A row that may not
// be removed shows a shield for the box, its badge under the size and no
// "删除". Every action is reported by position; the mark goes back to
// `entry.selected`, which the backend's next push decides. Children go under
// the path.
Rectangle {
    id: row

    property var entry: ({})
    property int row_index: -1
    signal toggled(int row, bool checked)
    signal open_location(int row)
    signal delete_requested(int row)

    property int row_height: 112
    property string icon: "disk"
    property int tone: 0
    property bool removable: true
    // The tag under the size of a row that may not be removed.
    property string badge_text: ""
    // The height of "打开位置"; "删除" under it is always 32.
    property real open_button_height: 32
    default property alias below_path: name_column.data

    readonly property bool selected: row.entry ? row.entry.selected === true : false
    // The strip right of the row that its list keeps for the scroll bar: the
    // band and the divider run on across it to the card's edge.
    property real gutter: 0

    function field(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(row.entry, name);
        // qmllint enable
    }

    implicitHeight: row.row_height
    Layout.fillWidth: true
    Layout.minimumHeight: row.row_height
    Layout.maximumHeight: row.row_height
    color: row.selected ? Theme.accent_faint : "transparent"

    RowLayout {
        objectName: "row_content"
        x: Sizes.row_padding
        y: 0.5
        width: Math.max(0, row.width - 2 * Sizes.row_padding)
        height: row.row_height - 1
        spacing: 12

        Item {
            objectName: "check_cell"
            Layout.preferredWidth: 28
            Layout.minimumWidth: 28
            Layout.maximumWidth: 28
            Layout.fillHeight: true

            SizedIcon {
                objectName: "keep_mark"
                visible: !row.removable
                y: (parent.height - height) / 2
                icon: "shield"
                size: 22
                radius: 8
                icon_size: 14
                tone: 1
            }
            RowCheckBox {
                objectName: "row_check"
                visible: row.removable
                y: (parent.height - height) / 2
                selected: row.selected
                onRequested: checked => row.toggled(row.row_index, checked)
            }
        }
        Item {
            objectName: "icon_cell"
            Layout.preferredWidth: Sizes.row_tile_size
            Layout.minimumWidth: Sizes.row_tile_size
            Layout.maximumWidth: Sizes.row_tile_size
            Layout.fillHeight: true

            SizedIcon {
                objectName: "file_icon"
                y: (parent.height - height) / 2
                size: Sizes.row_tile_size
                radius: 12
                icon_size: Sizes.tile_glyph_size
                icon: row.icon
                tone: row.tone
            }
        }
        Item {
            id: name_cell
            objectName: "name_cell"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.fillHeight: true

            Column {
                id: name_column
                y: (parent.height - height) / 2
                width: name_cell.width
                spacing: Sizes.text_line_gap

                AppText {
                    objectName: "name_text"
                    width: name_cell.width
                    text: row.field("name")
                    font.pixelSize: 14
                    color: Theme.text
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    FullTextTip {}
                }
                AppText {
                    objectName: "path_text"
                    width: name_cell.width
                    text: row.field("path")
                    font.pixelSize: 12
                    color: Theme.text_faint
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    FullTextTip {}
                }
            }
        }
        Item {
            objectName: "action_cell"
            Layout.preferredWidth: 186
            Layout.minimumWidth: 186
            Layout.maximumWidth: 186
            Layout.fillHeight: true

            Column {
                y: (parent.height - height) / 2
                width: 186
                spacing: 8

                AppText {
                    objectName: "size_label"
                    width: 186
                    text: row.field("size_text")
                    font.pixelSize: 13
                    color: Theme.text
                    horizontalAlignment: Text.AlignRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TagLabel {
                    objectName: "keep_badge"
                    visible: !row.removable && row.badge_text !== ""
                    width: 186
                    text: row.badge_text
                    tone: 1
                }
                AppButton {
                    objectName: "open_button"
                    width: 186
                    height: row.open_button_height
                    icon: "folder"
                    text: "打开位置"
                    onClicked: row.open_location(row.row_index)
                }
                AppButton {
                    objectName: "remove_button"
                    visible: row.removable
                    width: 186
                    height: 32
                    icon: "trash"
                    text: "删除"
                    danger: true
                    onClicked: row.delete_requested(row.row_index)
                }
            }
        }
    }

    Rectangle {
        objectName: "band_reach"
        x: row.width
        width: row.gutter
        height: row.row_height
        color: row.color
    }
    Rectangle {
        objectName: "row_divider"
        y: row.row_height - 1
        width: row.width + row.gutter
        height: 1
        color: Theme.border
    }
}
