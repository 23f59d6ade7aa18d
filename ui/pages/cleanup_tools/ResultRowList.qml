import QtQuick
import Brenvo
import "../../widgets"

// The body of a result table: one row per entry of `model`, made by
// `delegate`, stacked top to bottom at each row's own height inside a scroll
// view whose content is 32 px narrower than the view; a row takes its width
// from `ListView.view.contentWidth`. A list may hold a hundred thousand
// entries, so rows are made only around the part in view: making and
// painting every one of them stalled the window for seconds. The adapter's
// models change rows in place, so ticking a row keeps the rows and the
// scroll position.
AppScrollView {
    id: list

    property var model: null
    property Component delegate: null

    objectName: "result_list"
    // Rows scrolled out of view must not paint over the card's frame.
    clip: true

    ListView {
        objectName: "result_rows"
        contentWidth: Math.max(0, list.width - Sizes.list_gutter)
        model: list.model
        delegate: list.delegate
        spacing: 0
        // Rows a little beyond each edge, so a wheel step finds them made.
        cacheBuffer: 400
        // As the scroll view's own flickable: rows on whole pixels, else a
        // scrolled frame leaves a row's edge pixels unlike a full repaint.
        pixelAligned: true
    }
}
