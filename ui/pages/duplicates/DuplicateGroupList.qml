import QtQuick
import Brenvo
import "../../widgets"
import "../cleanup_tools"

// The current result page, one row per file (at most 32), of which only the
// rows around the part in view are made: making all 32 when a scan's result
// came in held the window for about a tenth of a second. The adapter
// changes rows in place, so paging, ticking and deleting keep the rows and
// the scroll position; after a shorter page the view comes back within the
// content (the toolkit's view does so whenever its content shrinks) instead
// of showing empty space. A page asked for with the paging buttons opens at
// its first group (show_first_group): the offset of the page before says
// nothing about the new one. Rows report their position on the page, which
// the backend resolves.
ResultRowList {
    id: list

    objectName: "group_list"

    // The view's own positioning, after the rows it lays out: a shorter page
    // replaces the rows of a view that stood beyond its new end, and the view's
    // top is then no longer at 0 but at its origin. Set to 0 at once, the
    // offset would leave the view with its first row made and nothing below.
    function show_first_group() {
        (list.contentItem as ListView).positionViewAtBeginning();
    }

    model: Adapter.duplicate_entries
    delegate: DuplicateGroupRow {
        required property var model
        required property int index
        width: ListView.view ? ListView.view.contentWidth : 0
        entry: model
        row_index: index
        gutter: Sizes.list_gutter
        onToggled: (row, checked) => Adapter.toggle_duplicate_file(row, checked)
        onOpen_location: row => Adapter.open_duplicate_location(row)
        onDelete_requested: row => Adapter.delete_duplicate_file(row)
    }
}
