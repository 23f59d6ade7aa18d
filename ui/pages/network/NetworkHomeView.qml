import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// Network view 0: the four tool cards, one under the other. A card asks the
// backend to open its tool (0..3); the view shows nothing that changes.
ColumnLayout {
    id: view
    objectName: "network_home_view"

    spacing: 12
    Layout.fillWidth: true
    Layout.minimumHeight: 476
    Layout.preferredHeight: 476
    Layout.maximumHeight: 476

    component HomeCard: ToolCard {
        id: card
        required property int tool
        property real card_height: 108
        objectName: "network_tool_card_" + card.tool
        Layout.fillWidth: true
        Layout.minimumHeight: card.card_height
        Layout.preferredHeight: card.card_height
        Layout.maximumHeight: card.card_height
        onClicked: Adapter.open_network_tool(card.tool)
    }

    HomeCard {
        tool: 0
        card_height: 116
        icon: "info"
        tone: 1
        title: "网络信息"
        description: "查看当前网卡、IP、默认网关、DNS、公网地址与 Wi-Fi 连接详情。"
    }
    HomeCard {
        tool: 1
        icon: "globe"
        tone: 2
        title: "网络诊断"
        description: "按网卡、IP、网关、DNS、外网连通和代理配置逐项诊断，并支持异常项修复。"
    }
    HomeCard {
        tool: 2
        icon: "server"
        tone: 0
        title: "dns优选"
        description: "批量测试常用 DNS 延迟，选择速度最快的 DNS 应用到在线网卡。"
    }
    HomeCard {
        tool: 3
        icon: "spark"
        tone: 1
        title: "网速测试"
        description: "执行延迟、DNS 解析和下载样本测速，快速判断当前网络质量。"
    }
}
