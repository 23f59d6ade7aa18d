import QtQuick
import QtQuick.Layouts
import Brenvo

// The 48 px column header of a network table and the line under it; the
// cells use the rows' padding and spacing, so each stands over its column.
// The rows are narrower than the card (the scroll bar's gutter): the cells
// span `content_width`, the rows' width, so the columns line up.
ColumnLayout {
    id: header

    default property alias cells: cells_row.data
    property real content_width: header.width

    spacing: 0
    Layout.fillWidth: true

    Rectangle {
        objectName: "column_header"
        Layout.fillWidth: true
        Layout.minimumHeight: 48
        Layout.maximumHeight: 48
        color: Theme.surface_alt

        RowLayout {
            id: cells_row
            x: Sizes.row_padding
            width: Math.max(0, Math.min(parent.width, header.content_width) - 2 * Sizes.row_padding)
            height: 48
            spacing: 12
        }
    }

    Rectangle {
        objectName: "header_divider"
        Layout.fillWidth: true
        Layout.minimumHeight: 1
        Layout.maximumHeight: 1
        color: Theme.border
    }
}
