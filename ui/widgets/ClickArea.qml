import QtQuick

// The whole of a control as its pointer area: it follows the pointer for the
// control's hover look and shows the pointing hand over it.
MouseArea {
    anchors.fill: parent
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
}
