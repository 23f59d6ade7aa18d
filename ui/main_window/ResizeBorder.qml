import QtQuick

// The frameless window's resize border: a press on an edge or a corner hands
// the resize to the window system.
Item {
    id: resize_border

    required property var target_window
    property int thickness: 6

    // The eight bands: which window edges each one moves, its cursor, and
    // where it lies across and along (0 the near band, 1 between the corners,
    // 2 the far band).
    readonly property var bands: [
        { edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor, column: 0, row: 1 },
        { edges: Qt.RightEdge, cursor: Qt.SizeHorCursor, column: 2, row: 1 },
        { edges: Qt.TopEdge, cursor: Qt.SizeVerCursor, column: 1, row: 0 },
        { edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor, column: 1, row: 2 },
        { edges: Qt.LeftEdge | Qt.TopEdge, cursor: Qt.SizeFDiagCursor, column: 0, row: 0 },
        { edges: Qt.RightEdge | Qt.BottomEdge, cursor: Qt.SizeFDiagCursor, column: 2, row: 2 },
        { edges: Qt.RightEdge | Qt.TopEdge, cursor: Qt.SizeBDiagCursor, column: 2, row: 0 },
        { edges: Qt.LeftEdge | Qt.BottomEdge, cursor: Qt.SizeBDiagCursor, column: 0, row: 2 }
    ]

    // Start and length of band `place` (0, 1, 2) along a side of `length`.
    function band_start(place, length) {
        return place === 0 ? 0 : place === 1 ? resize_border.thickness : length - resize_border.thickness;
    }
    function band_length(place, length) {
        return place === 1 ? Math.max(0, length - 2 * resize_border.thickness) : resize_border.thickness;
    }

    Repeater {
        model: resize_border.bands
        // The delegate reads this file's root by its id, which the linter of
        // this toolkit version cannot follow into a delegate.
        // qmllint disable unqualified
        delegate: MouseArea {
            required property var modelData
            objectName: "resize_edge_" + modelData.edges
            x: resize_border.band_start(modelData.column, resize_border.width)
            y: resize_border.band_start(modelData.row, resize_border.height)
            width: resize_border.band_length(modelData.column, resize_border.width)
            height: resize_border.band_length(modelData.row, resize_border.height)
            enabled: resize_border.thickness > 0
            visible: enabled
            acceptedButtons: Qt.LeftButton
            cursorShape: modelData.cursor
            onPressed: if (resize_border.target_window) resize_border.target_window.startSystemResize(modelData.edges)
        }
        // qmllint enable unqualified
    }
}
