import QtQuick

// The frameless window's resize border: a press on an edge or a corner hands
// the resize to the window system.
Item {
    id: border

    required property var target_window
    property int thickness: 6

    component Edge: MouseArea {
        required property int edges
        enabled: border.thickness > 0
        visible: enabled
        acceptedButtons: Qt.LeftButton
        onPressed: border.target_window.startSystemResize(edges)
    }

    Edge {
        edges: Qt.LeftEdge
        x: 0; y: border.thickness; width: border.thickness; height: Math.max(0, border.height - 2 * border.thickness)
        cursorShape: Qt.SizeHorCursor
    }
    Edge {
        edges: Qt.RightEdge
        x: border.width - border.thickness; y: border.thickness
        width: border.thickness; height: Math.max(0, border.height - 2 * border.thickness)
        cursorShape: Qt.SizeHorCursor
    }
    Edge {
        edges: Qt.TopEdge
        x: border.thickness; y: 0; width: Math.max(0, border.width - 2 * border.thickness); height: border.thickness
        cursorShape: Qt.SizeVerCursor
    }
    Edge {
        edges: Qt.BottomEdge
        x: border.thickness; y: border.height - border.thickness
        width: Math.max(0, border.width - 2 * border.thickness); height: border.thickness
        cursorShape: Qt.SizeVerCursor
    }
    Edge {
        edges: Qt.LeftEdge | Qt.TopEdge
        x: 0; y: 0; width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeFDiagCursor
    }
    Edge {
        edges: Qt.RightEdge | Qt.BottomEdge
        x: border.width - border.thickness; y: border.height - border.thickness
        width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeFDiagCursor
    }
    Edge {
        edges: Qt.RightEdge | Qt.TopEdge
        x: border.width - border.thickness; y: 0; width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeBDiagCursor
    }
    Edge {
        edges: Qt.LeftEdge | Qt.BottomEdge
        x: 0; y: border.height - border.thickness; width: border.thickness; height: border.thickness
        cursorShape: Qt.SizeBDiagCursor
    }
}
