import QtQuick
import Brenvo
import "../../widgets"

// The startup rows, 104 px each and 32 px narrower than the list (the strip
// the scroll bar may take, which their dividers cross), in a scroll view.
// The adapter updates changed rows in place, so a switched entry keeps its
// delegate and the view keeps its scroll position.
AppScrollView {
    id: item_list

    readonly property real row_width: Math.max(item_list.width - Sizes.list_gutter, 0)

    contentWidth: item_list.row_width
    contentHeight: Math.max(item_list.height, 104 * rows.count)
    clip: true

    Column {
        width: item_list.row_width

        Repeater {
            id: rows
            model: Adapter.startup_rows
            delegate: StartupItemRow {
                required property var model
                required property int index
                objectName: "startup_row_" + index
                width: parent ? parent.width : 0
                entry: model
                row_index: index
                gutter: Sizes.list_gutter
                // The rows' two requests, as the window's callbacks with the same values.
                onOpen_location: (row) => Adapter.open_startup_location(row)
                onToggle_enabled: (row, enable) => Adapter.set_startup_item_enabled(row, enable)
            }
        }
    }
}
