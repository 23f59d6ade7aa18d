import QtQuick
import QtQuick.Controls as QQC
import Brenvo

// The whole of a text that its fixed box cuts short, shown while the pointer
// rests on it. A child of the text item it serves; it takes no presses.
Item {
    id: tip
    objectName: "full_text_tip_host"

    // The text item whose whole text is shown: the parent.
    readonly property Text target: tip.parent as Text
    // What the tip shows: the target's text unless that is not the whole.
    property string full_text: tip.target ? tip.target.text : ""
    readonly property bool cut: tip.target !== null && tip.target.truncated === true
    readonly property bool shown: tip.cut && hover.hovered

    anchors.fill: parent

    HoverHandler {
        id: hover
        enabled: tip.cut
    }

    QQC.ToolTip {
        id: popup
        objectName: "full_text_tip"
        visible: tip.shown
        delay: 500
        text: tip.full_text
        width: Math.min(implicitWidth, 420)
        // Centred over the text at the width it is given: the style centres
        // it by its unbroken width, which for a text wider than the cap sets
        // the tip off its text, as far as the window's other side.
        x: (tip.width - width) / 2
        y: -height - 3
        padding: 8

        contentItem: AppText {
            text: popup.text
            font.pixelSize: 12
            color: Theme.text
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        background: Rectangle {
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
            radius: 8
        }
    }
}
