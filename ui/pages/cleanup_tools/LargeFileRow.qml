import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo
import "../../widgets"

// One file of the large-file list (a LargeFileEntry): check box, disk tile,
// name over path, and the size over "打开位置" and "删除". Every action is
// reported by position; the mark goes back to `entry.selected`, which the
// backend's next push decides.
Rectangle {
    id: row

    property var entry: ({})
    property int row_index: -1
    signal toggled(int row, bool checked)
    signal open_location(int row)
    signal delete_requested(int row)

    readonly property bool selected: row.entry ? row.entry.selected === true : false
    // The strip right of the row that its list keeps for the scroll bar: the
    // band and the divider run on across it to the card's edge.
    property real gutter: 0

    // A field of the entry as text; a missing field shows as empty.
    function field(name) {
        var v = row.entry ? row.entry[name] : undefined;
        return v === undefined || v === null ? "" : String(v);
    }

    objectName: "large_file_row_" + row.row_index
    implicitHeight: 112
    Layout.fillWidth: true
    Layout.minimumHeight: 112
    Layout.maximumHeight: 112
    color: row.selected ? Theme.accent_faint : "transparent"

    RowLayout {
        objectName: "row_content"
        x: Sizes.row_padding
        y: 0.5
        width: Math.max(0, row.width - 2 * Sizes.row_padding)
        height: 111
        spacing: 12

        Item {
            objectName: "check_cell"
            Layout.preferredWidth: 28
            Layout.minimumWidth: 28
            Layout.maximumWidth: 28
            Layout.fillHeight: true

            QQC.CheckBox {
                id: box
                objectName: "row_check"
                y: (parent.height - height) / 2
                width: 28
                height: Sizes.control_height
                text: ""
                checked: row.selected
                // Its edge is drawn from the window colour: one that shows on a dark card.
                palette.window: StandardPalette.outline_window(Theme.dark)
                onToggled: {
                    row.toggled(row.row_index, box.checked);
                    box.checked = Qt.binding(function() { return row.selected; });
                }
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
                icon: "disk"
                tone: 0
            }
        }
        Item {
            objectName: "name_cell"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.fillHeight: true

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: Sizes.text_line_gap

                AppText {
                    objectName: "name_text"
                    width: parent.width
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
                    width: parent.width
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
                anchors.verticalCenter: parent.verticalCenter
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
                AppButton {
                    objectName: "open_button"
                    width: 186
                    height: 32
                    icon: "folder"
                    text: "打开位置"
                    onClicked: row.open_location(row.row_index)
                }
                AppButton {
                    objectName: "remove_button"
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
        height: 112
        color: row.color
    }
    Rectangle {
        objectName: "row_divider"
        y: 111
        width: row.width + row.gutter
        height: 1
        color: Theme.border
    }
}
