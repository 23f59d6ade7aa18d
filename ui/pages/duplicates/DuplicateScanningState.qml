import QtQuick
import Brenvo
import "../../widgets"

// The list area while a duplicate scan runs and no entry is listed yet: a
// turning indicator over "正在扫描重复文件..." and the scan's status line, in
// a 168 px band centred in the card. The column keeps 260 to 520 px; a
// narrower card cuts it equally on both sides.
Rectangle {
    id: card

    readonly property real column_width: Math.min(520, Math.max(260, card.width - 96))

    color: Theme.surface
    radius: Sizes.card_radius

    Item {
        objectName: "state_band"
        x: 0
        y: (card.height - 168) / 2
        width: card.width
        height: 168

        Item {
            objectName: "state_column"
            x: (card.width - card.column_width) / 2
            y: 0
            width: card.column_width
            height: 168

            BusyIndicator {
                objectName: "busy_indicator"
                x: (card.column_width - 48) / 2
                y: 30
                size: 48
                dot_size: 8
                color: Theme.danger
                step: Adapter.spinner_frame
            }
            AppText {
                objectName: "scanning_title"
                x: 0
                y: 88
                width: card.column_width
                height: 22
                text: "正在扫描重复文件..."
                font.pixelSize: 15
                color: Theme.text
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "scanning_status_text"
                x: 0
                y: 120
                width: card.column_width
                height: 18
                text: Adapter.scan_progress_text
                font.pixelSize: 12
                color: Theme.text_faint
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
