import QtQuick
import Brenvo
import "../../widgets"
import "../cleanup_tools"

// The startup rows, 104 px each and 32 px narrower than the list (the strip
// the scroll bar may take, which their dividers cross), in a scroll view.
// Only the rows around the part in view are made: making all 200 of a large
// profile held the window for a sixth of a second when the list came in.
// The adapter updates changed rows in place, so a switched entry keeps its
// delegate and the view keeps its scroll position.
ResultRowList {
    id: item_list

    model: Adapter.startup_rows
    delegate: StartupItemRow {
        required property var model
        required property int index
        objectName: "startup_row_" + index
        width: ListView.view ? ListView.view.contentWidth : 0
        entry: model
        row_index: index
        gutter: Sizes.list_gutter
        // The rows' two requests, as the window's callbacks with the same values.
        onOpen_location: (row) => Adapter.open_startup_location(row)
        onToggle_enabled: (row, enable) => Adapter.set_startup_item_enabled(row, enable)
    }
}
