import QtQuick
import Brenvo
import "../../widgets"

// The list area while nothing is listed and no scan runs: waiting for a
// first result, or a scan that found no duplicates.
Rectangle {
    id: card

    color: Theme.surface
    radius: Sizes.card_radius

    Column {
        objectName: "empty_column"
        x: 0
        y: (card.height - height) / 2
        width: card.width
        spacing: 8

        AppText {
            objectName: "empty_title"
            width: card.width
            height: 22
            text: Adapter.duplicate_scanned ? "未发现重复文件" : "等待扫描完成"
            font.pixelSize: 15
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "empty_hint"
            width: card.width
            height: 18
            text: Adapter.duplicate_scanned ? "可以尝试重新扫描更多目录" : "点击“开始扫描”后，这里会显示结果"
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
