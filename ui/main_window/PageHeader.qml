import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The one-line description under the title: a network view's own, else the
// page's.
AppText {
    id: subtitle

    text: {
        if (Adapter.current_page === 5) {
            switch (Adapter.network_view_index) {
            case 1: return "查看当前网卡、IP、网关、DNS、公网地址与无线连接信息";
            case 2: return "按网卡、IP、网关、DNS、外网连通和代理配置逐项诊断";
            case 3: return "批量测试常用 DNS 延迟，并选择速度最快的 DNS 应用到在线网卡";
            case 4: return "测试在线网卡、网络延迟、DNS 解析与下载速度";
            }
        }
        return Adapter.current_page_subtitle;
    }
    font.pixelSize: 12
    color: Theme.text_faint
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    wrapMode: Text.NoWrap
    Layout.fillWidth: true
    Accessible.role: Accessible.StaticText
    Accessible.name: subtitle.text
}
