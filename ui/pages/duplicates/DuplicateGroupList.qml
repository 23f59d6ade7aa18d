import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The current result page, one row per file, every row of the page created
// (at most 32). The adapter changes rows in place, so paging, ticking and
// deleting keep the rows and the scroll position; after a shorter page the
// view comes back within the content (the toolkit's view does so whenever
// its content shrinks) instead of showing empty space. A page asked for
// with the paging buttons opens at its first group (show_first_group):
// the offset of the page before says nothing about the new one.
// Rows report their position on the page, which the backend resolves.
AppScrollView {
    id: list

    objectName: "group_list"
    contentWidth: Math.max(0, list.width - Sizes.list_gutter)
    contentHeight: Math.max(list.height, rows.implicitHeight)

    function show_first_group() {
        list.contentItem.contentY = 0;
    }

    ColumnLayout {
        id: rows
        objectName: "group_rows"
        width: list.contentWidth
        spacing: 0

        Repeater {
            objectName: "group_repeater"
            model: Adapter.duplicate_entries

            DuplicateGroupRow {
                required property var model
                required property int index
                entry: model
                row_index: index
                gutter: Sizes.list_gutter
                onToggled: (row, checked) => Adapter.toggle_duplicate_file(row, checked)
                onOpen_location: row => Adapter.open_duplicate_location(row)
                onDelete_requested: row => Adapter.delete_duplicate_file(row)
            }
        }
    }
}
