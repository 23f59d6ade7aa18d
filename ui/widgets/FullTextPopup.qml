import QtQuick
import QtQuick.Controls as QQC
import Brenvo

// The popup of a FullTextTip, made by it only while its text is cut: the
// whole text, over the text it serves (this item has that text's place).
Item {
    id: holder

    property bool shown: false
    property string full_text: ""

    QQC.ToolTip {
        id: popup
        objectName: "full_text_tip"
        visible: holder.shown
        delay: 500
        text: holder.full_text
        width: Math.min(implicitWidth, 420)
        // Centred over the text at the width it is given: the style centres
        // it by its unbroken width, which for a text wider than the cap sets
        // the tip off its text, as far as the window's other side.
        x: (holder.width - width) / 2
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
