import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One file of a duplicate group: its group and role tags under its name and
// path, its size and actions. The kept copy shows a shield, "保留" and
// "保留 1 份" and can be neither ticked nor deleted; every other copy has a
// check box, "重复副本" and "删除". Actions are reported with the row's
// position on the current page; the mark goes back to `entry.selected`,
// which the backend's next push decides.
Rectangle {
    id: row

    property var entry: ({})
    property int row_index: 0
    signal toggled(int row, bool checked)
    signal open_location(int row)
    signal delete_requested(int row)

    readonly property bool keep: row.entry ? row.entry.keep === true : false
    readonly property bool selected: row.entry ? row.entry.selected === true : false
    // The strip right of the row that its list keeps for the scroll bar: the
    // band and the divider run on across it to the card's edge.
    property real gutter: 0

    objectName: "duplicate_group_row_" + row.row_index
    implicitHeight: Sizes.duplicate_row_height
    height: Sizes.duplicate_row_height
    Layout.fillWidth: true
    Layout.minimumHeight: Sizes.duplicate_row_height
    Layout.maximumHeight: Sizes.duplicate_row_height
    color: row.selected ? Theme.accent_faint : "transparent"

    RowLayout {
        objectName: "row_content"
        x: Sizes.row_padding
        y: 0.5
        width: Math.max(0, row.width - 2 * Sizes.row_padding)
        height: Sizes.duplicate_row_height - 1
        spacing: 12

        Item {
            objectName: "check_cell"
            Layout.preferredWidth: 28
            Layout.minimumWidth: 28
            Layout.maximumWidth: 28
            Layout.fillHeight: true

            SizedIcon {
                objectName: "keep_mark"
                visible: row.keep
                y: (parent.height - height) / 2
                icon: "shield"
                size: 22
                radius: 8
                icon_size: 14
                tone: 1
            }
            QQC.CheckBox {
                id: box
                objectName: "row_check"
                visible: !row.keep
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
                icon: RowField.text(row.entry, "icon")
                size: Sizes.row_tile_size
                radius: 12
                icon_size: Sizes.tile_glyph_size
                tone: row.entry && typeof row.entry.tone === "number" ? row.entry.tone : 3
            }
        }
        Item {
            id: name_cell
            objectName: "name_cell"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.fillHeight: true

            Column {
                y: (parent.height - height) / 2
                width: name_cell.width
                spacing: Sizes.text_line_gap

                AppText {
                    objectName: "name_text"
                    width: name_cell.width
                    text: RowField.text(row.entry, "name")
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
                    text: RowField.text(row.entry, "path")
                    font.pixelSize: 12
                    color: Theme.text_faint
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    FullTextTip {}
                }
                Item {
                    objectName: "tag_row"
                    width: name_cell.width
                    height: Sizes.tag_height

                    // Both tags start at their text's width + 20 and share
                    // what the row leaves over equally.
                    readonly property real spare: Math.max(0, width - 8 - group_tag.implicitWidth
                                                           - copy_tag.implicitWidth) / 2

                    TagLabel {
                        id: group_tag
                        objectName: "group_tag"
                        x: 0
                        width: implicitWidth + parent.spare
                        text: RowField.text(row.entry, "group")
                        tone: 4
                    }
                    TagLabel {
                        id: copy_tag
                        objectName: "copy_tag"
                        x: group_tag.width + 8
                        width: implicitWidth + parent.spare
                        text: row.keep ? "保留" : "重复副本"
                        tone: row.keep ? 1 : 3
                    }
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
                    text: RowField.text(row.entry, "size_text")
                    font.pixelSize: 13
                    color: Theme.text
                    horizontalAlignment: Text.AlignRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TagLabel {
                    objectName: "keep_badge"
                    visible: row.keep
                    width: 186
                    text: "保留 1 份"
                    tone: 1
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
                    visible: !row.keep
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
        height: Sizes.duplicate_row_height
        color: row.color
    }
    Rectangle {
        objectName: "row_divider"
        x: 0
        y: Sizes.duplicate_row_height - 1
        width: row.width + row.gutter
        height: 1
        color: Theme.border
    }
}
