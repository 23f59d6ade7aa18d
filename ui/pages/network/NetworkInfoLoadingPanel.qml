import QtQuick
import Brenvo
import "../../widgets"

// What the information view's overview card shows while a read runs: a
// turning ring on the window's spinner and two centred lines.
Rectangle {
    id: panel
    objectName: "network_info_loading_panel"

    color: "transparent"
    implicitHeight: 132

    ProgressIndicator {
        objectName: "loading_ring"
        x: (panel.width - width) / 2
        y: 15
        width: 52
        height: 52
        indeterminate: true
        color: Theme.accent
        frame: Adapter.spinner_frame
    }

    AppText {
        objectName: "loading_title"
        x: 0
        y: 72
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        text: "正在读取详细网络信息..."
        font.pixelSize: 14
        color: Theme.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    AppText {
        objectName: "loading_hint"
        x: 0
        y: 94
        width: panel.width
        horizontalAlignment: Text.AlignHCenter
        text: "会采集当前网卡、IP、网关、DNS 与无线连接状态"
        font.pixelSize: 12
        color: Theme.text_faint
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
