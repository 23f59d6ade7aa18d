import QtQuick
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

    // The popup is made only while its text is cut: a page of a hundred
    // texts made a hundred popups that never showed, which held the window
    // for tens of ms each time such a page opened.
    Loader {
        id: popup_slot
        anchors.fill: parent
        active: tip.cut
        sourceComponent: FullTextPopup {}
    }
    Binding {
        target: popup_slot.item
        property: "shown"
        value: tip.shown
        when: popup_slot.item !== null
    }
    Binding {
        target: popup_slot.item
        property: "full_text"
        value: tip.full_text
        when: popup_slot.item !== null
    }
}
