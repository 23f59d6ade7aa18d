import QtQuick

// The frameless window's resize border: a press on an edge or a corner hands
// the resize to the window system.
Item {
    id: border

    required property var target_window
    property int thickness: 6

    // An edge gets its window and thickness handed in: an inline component
    // cannot see the ids of the file around it.
    component Edge: MouseArea {
        id: edge
        required property int edges
        property var window: null
        property int band: 0
        enabled: edge.band > 0
        visible: enabled
        acceptedButtons: Qt.LeftButton
        onPressed: if (edge.window) edge.window.startSystemResize(edge.edges)
    }

    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.LeftEdge
        x: 0; y: border.thickness; width: border.thickness; height: Math.max(0, border.height - 2 * border.thickness)
        cursorShape: Qt.SizeHorCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.RightEdge
        x: border.width - border.thickness; y: border.thickness
        width: border.thickness; height: Math.max(0, border.height - 2 * border.thickness)
        cursorShape: Qt.SizeHorCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.TopEdge
        x: border.thickness; y: 0; width: Math.max(0, border.width - 2 * border.thickness); height: border.thickness
        cursorShape: Qt.SizeVerCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.BottomEdge
        x: border.thickness; y: border.height - border.thickness
        width: Math.max(0, border.width - 2 * border.thickness); height: border.thickness
        cursorShape: Qt.SizeVerCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.LeftEdge | Qt.TopEdge
        x: 0; y: 0; width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeFDiagCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.RightEdge | Qt.BottomEdge
        x: border.width - border.thickness; y: border.height - border.thickness
        width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeFDiagCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.RightEdge | Qt.TopEdge
        x: border.width - border.thickness; y: 0; width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeBDiagCursor
    }
    Edge {
        window: border.target_window
        band: border.thickness
        edges: Qt.LeftEdge | Qt.BottomEdge
        x: 0; y: border.height - border.thickness; width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeBDiagCursor
    }
}
