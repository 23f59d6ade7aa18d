import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// What the startup table shows while it has no row: loading, or none found.
Rectangle {
    id: empty

    color: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Item { Layout.fillHeight: true }
        AppText {
            objectName: "startup_empty_title"
            text: Adapter.busy ? "正在加载启动项..." : "未发现启动项"
            font.pixelSize: 15
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
            Layout.preferredHeight: 22
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "startup_empty_hint"
            text: Adapter.busy ? "稍后会显示注册表与启动文件夹中的自启动项目" : "可以点击重新加载再次读取"
            font.pixelSize: 12
            color: Theme.text_faint
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Layout.fillWidth: true
            Layout.preferredHeight: 18
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.fillHeight: true }
    }
}
