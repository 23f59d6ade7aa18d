import QtQuick
import Brenvo
import "../widgets"

// What the last check found when no update is offered: the status line,
// wrapped as it needs, and a hint under it, centred in a box that takes all
// the height the dialog can spare.
UpdateNoteBox {
    id: part
    objectName: "update_status_note"
    spacing: 10

    AppText {
        objectName: "update_status_line"
        width: part.width
        horizontalAlignment: Text.AlignHCenter
        text: Adapter.update_status_text
        font.pixelSize: 15
        color: Theme.text_secondary
        wrapMode: Text.Wrap
    }

    AppText {
        objectName: "update_status_hint"
        width: part.width
        horizontalAlignment: Text.AlignHCenter
        text: "你可以稍后再次检查更新"
        font.pixelSize: 12
        color: Theme.text_faint
    }
}
