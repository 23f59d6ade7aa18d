import QtQuick
import Brenvo
import "../dialogs"

// The tinted layer under a modal dialog, over the whole window (title bar
// included). It takes every press, wheel turn and key that reaches it, so
// nothing beneath reacts while the dialog is open, and reports a click on
// it; the click hides nothing by itself.
Rectangle {
    id: scrim

    // "#rrggbbaa" for each theme; by default the pair of the confirmation
    // dialogs (residue, delete, repair).
    property string dark_tint: "#00000072"
    property string light_tint: "#14203346"

    signal clicked()

    color: Theme.rgba(Theme.dark ? scrim.dark_tint : scrim.light_tint)

    ModalKeySink {
        objectName: "scrim_key_sink"
    }

    MouseArea {
        objectName: "scrim_touch"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        // Takes the hover too, so nothing beneath lights up under the pointer.
        hoverEnabled: true
        onClicked: scrim.clicked()
        onWheel: (wheel) => wheel.accepted = true
    }
}
