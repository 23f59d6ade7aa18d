import QtQuick
import Brenvo
import "../widgets"

// The update dialog's placeholder while a check runs: two centred lines in a
// box that takes all the height the dialog can spare.
UpdateNoteBox {
    id: part
    objectName: "update_connecting"
    spacing: 12

    AppText {
        objectName: "update_connecting_text"
        width: part.width
        horizontalAlignment: Text.AlignHCenter
        text: "正在连接更新服务..."
        font.pixelSize: 15
        color: Theme.text_secondary
    }

    AppText {
        objectName: "update_connecting_status"
        width: part.width
        horizontalAlignment: Text.AlignHCenter
        text: Adapter.update_status_text
        font.pixelSize: 12
        color: Theme.text_faint
    }
}
