import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The installer download: a ring with the percentage reached and the status
// line under it, as one 196 px block centred in whatever height the dialog
// gives the panel (past its edges when that is less, never scaled).
Rectangle {
    id: part
    objectName: "update_download_progress"

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: 0
    Layout.preferredHeight: 0
    radius: 16
    color: Theme.surface_alt

    Item {
        objectName: "update_download_block"
        width: part.width
        height: 196
        y: (part.height - 196) / 2

        ProgressIndicator {
            objectName: "update_download_ring"
            x: (part.width - 156) / 2
            y: 5
            width: 156
            height: 156
            progress: Adapter.update_download_percent / 100
            ring_radius: 44
            thickness: 7
            label_font_size: 24
            color: Theme.success
        }

        AppText {
            objectName: "update_download_status"
            y: 178
            width: part.width
            height: 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: Adapter.update_status_text
            font.pixelSize: 13
            color: Theme.text_secondary
        }
    }
}
