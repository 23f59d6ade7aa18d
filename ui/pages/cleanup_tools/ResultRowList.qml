import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The body of a result table: one row per entry of `model`, made by
// `delegate`, stacked top to bottom at each row's own height inside a scroll
// view whose content is 32 px narrower than the view. Every row exists,
// visible or not; the adapter's models change rows in place, so ticking a
// row keeps the rows and the scroll position.
AppScrollView {
    id: list

    property var model: null
    property Component delegate: null

    objectName: "result_list"
    // Rows scrolled out of view must not paint over the card's frame.
    clip: true
    contentWidth: Math.max(0, list.width - Sizes.list_gutter)
    contentHeight: Math.max(list.height, rows.implicitHeight)

    ColumnLayout {
        id: rows
        objectName: "result_rows"
        width: list.contentWidth
        spacing: 0

        Repeater {
            objectName: "result_repeater"
            model: list.model
            delegate: list.delegate
        }
    }
}
