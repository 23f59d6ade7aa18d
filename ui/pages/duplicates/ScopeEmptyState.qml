import QtQuick
import Brenvo
import "../../widgets"

// The folder box while no folder is set: a folder tile over two lines,
// centred between the box's top and bottom, flush with its left edge.
Item {
    id: root

    Column {
        objectName: "empty_column"
        x: 0
        y: (root.height - height) / 2
        width: root.width
        spacing: 8

        SizedIcon {
            objectName: "empty_icon"
            icon: "folder"
            size: 44
            icon_size: 20
            tone: 4
        }
        AppText {
            objectName: "empty_title"
            width: root.width
            text: "尚未选择扫描位置"
            font.pixelSize: 14
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "empty_hint"
            width: root.width
            text: "请添加至少一个文件夹后开始扫描"
            font.pixelSize: 12
            color: Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
