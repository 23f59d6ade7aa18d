import QtQuick
import QtQuick.Controls as QQC
import Brenvo
import "../../widgets"

// The folders of the next duplicate scan, one row each in the backend's
// order. The rows leave a 32 px strip at the right for the scroll bar, so it
// never covers a "移除" button.
ListView {
    id: list

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows beyond the visible ones would be made ahead, asynchronously, and a
    // removal that empties the list while one is being made has the toolkit
    // warn of an index out of range. The list is short; rows are made as they
    // scroll into view.
    cacheBuffer: 0
    model: Adapter.duplicate_scan_folders

    QQC.ScrollBar.vertical: AppScrollBar {
        objectName: "location_scroll_bar"
    }

    delegate: ScopeFolderRow {
        required property var model
        required property int index
        width: Math.max(0, ListView.view.width - Sizes.list_gutter)
        entry: model
        row_index: index
    }
}
