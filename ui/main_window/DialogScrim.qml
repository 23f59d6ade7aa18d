import QtQuick
import Brenvo

// Dims the whole window under a modal dialog and takes every click on it, so
// nothing below reacts while the dialog is open.
Rectangle {
    id: scrim

    // "#rrggbbaa" for each theme; by default the pair of the confirmation
    // dialogs (residue, delete, repair).
    property string dark_color: "#00000072"
    property string light_color: "#14203346"

    signal clicked()

    color: Theme.rgba(Theme.dark ? scrim.dark_color : scrim.light_color)

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onClicked: scrim.clicked()
        onWheel: (wheel) => wheel.accepted = true
    }
}
