import QtQuick
import QtQuick.Controls as QQC
import Brenvo

// The check box of a result row: it shows `selected`, reports a click as
// `requested` with the mark the click gave it, and goes back at once to
// showing `selected`, which the backend's next push decides.
QQC.CheckBox {
    id: box

    property bool selected: false
    signal requested(bool checked)

    width: 28
    height: Sizes.control_height
    text: ""
    checked: box.selected
    // Its edge is drawn from the window colour: one that shows on a dark card.
    palette.window: StandardPalette.outline_window(Theme.dark)
    onToggled: {
        box.requested(box.checked);
        box.checked = Qt.binding(function() { return box.selected; });
    }
}
