import QtQuick
import QtQuick.Controls as QQC
import Brenvo

// The startup rows, 104 px each and 32 px narrower than the list, in a
// scroll view. The adapter updates changed rows in place, so a switched
// entry keeps its delegate and the view keeps its scroll position.
QQC.ScrollView {
    id: list

    signal open_location(int row)
    signal toggle_enabled(int row, bool enable)

    readonly property real row_width: Math.max(list.width - 32, 0)

    contentWidth: list.row_width
    contentHeight: Math.max(list.height, 104 * rows.count)
    clip: true

    Column {
        width: list.row_width

        Repeater {
            id: rows
            model: Adapter.startup_rows
            delegate: StartupItemRow {
                required property var model
                required property int index
                objectName: "startup_row_" + index
                width: list.row_width
                entry: model
                row_index: index
                onOpen_location: (row) => list.open_location(row)
                onToggle_enabled: (row, enable) => list.toggle_enabled(row, enable)
            }
        }
    }
}
