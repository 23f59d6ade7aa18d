import QtQuick
import QtQuick.Layouts
import Brenvo
import "row_field.js" as RowField

// What ResultRow and ResultRowWide share: check box, icon tile, two text
// lines and a fixed last column (the row's own content), with the divider
// as the last pixel row. The row never changes its entry; a click on the box
// reports the position and the new state, and the box goes back to showing
// `item.selected`, which the backend's next push decides.
Rectangle {
    id: root

    property var item: ({})
    required property int index
    signal toggled(int index, bool checked)

    property real row_height: Sizes.result_row_height
    property string first_line: ""
    property string second_line: ""
    property real last_width: 168
    default property alias last_column: last_cell.data
    // The strip right of the row that its list keeps for the scroll bar: the
    // band and the divider run on across it to the card's edge.
    property real gutter: 0

    readonly property bool selected: root.item ? root.item.selected === true : false

    // A field of the entry as text; a missing field shows as empty.
    function field(name) {
        return RowField.text(root.item, name);
    }

    implicitHeight: root.row_height
    Layout.minimumHeight: root.row_height
    Layout.maximumHeight: root.row_height
    Layout.fillWidth: true
    color: root.selected ? Theme.accent_faint : "transparent"

    RowLayout {
        objectName: "content_row"
        x: Sizes.row_padding
        y: 0.5
        width: Math.max(root.width - 2 * Sizes.row_padding, 0)
        height: root.row_height - 1
        spacing: 12

        Item {
            objectName: "check_column"
            Layout.preferredWidth: 28
            Layout.fillHeight: true

            RowCheckBox {
                objectName: "check"
                y: (parent.height - height) / 2
                selected: root.selected
                onRequested: checked => root.toggled(root.index, checked)
            }
        }
        Item {
            objectName: "icon_column"
            Layout.preferredWidth: Sizes.row_tile_size
            Layout.fillHeight: true

            SizedIcon {
                objectName: "tile"
                y: (parent.height - height) / 2
                size: Sizes.row_tile_size
                radius: 12
                icon_size: Sizes.tile_glyph_size
                icon: root.field("icon")
                tone: root.item && typeof root.item.tone === "number" ? root.item.tone : 0
            }
        }
        Item {
            objectName: "text_column"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.fillHeight: true

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: Sizes.text_line_gap

                AppText {
                    objectName: "first_line"
                    width: parent.width
                    text: root.first_line
                    font.pixelSize: 14
                    color: Theme.text
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppText {
                    objectName: "second_line"
                    width: parent.width
                    text: root.second_line
                    font.pixelSize: 12
                    color: Theme.text_faint
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item {
            id: last_cell
            objectName: "last_column"
            Layout.preferredWidth: root.last_width
            Layout.fillHeight: true
        }
    }

    Rectangle {
        objectName: "band_reach"
        x: root.width
        width: root.gutter
        height: root.row_height
        color: root.color
    }
    Rectangle {
        objectName: "divider"
        y: root.row_height - 1
        width: root.width + root.gutter
        height: 1
        color: Theme.border
    }
}
