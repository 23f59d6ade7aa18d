import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The overview's last band in a large window: shield, the current status
// line over the safety principle, and two fixed tags at the right.
Rectangle {
    id: card

    Layout.minimumHeight: 64
    Layout.preferredHeight: 64
    Layout.maximumHeight: 64
    Layout.minimumWidth: 0
    Layout.preferredWidth: 0
    Layout.fillWidth: true
    implicitHeight: 64
    radius: Sizes.badge_radius
    color: Theme.accent_faint
    border.width: 1
    border.color: Theme.border

    SizedIcon {
        objectName: "shield"
        x: 14
        y: 13
        icon: "shield"
        tone: 0
        size: 38
        radius: 12
        icon_size: 19
    }
    Item {
        objectName: "notice_text"
        x: 64
        y: 13
        width: Math.max(0, card.width - 246)
        height: 38
        clip: true

        AppText {
            objectName: "notice_title"
            y: 1
            width: parent.width
            height: 18
            text: Adapter.busy_text !== "" ? Adapter.busy_text : "系统状态已就绪"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "notice_description"
            y: 20
            width: parent.width
            height: 16
            text: "所有维护操作均在本机执行，高风险清理默认进入安全隔离目录。"
            font.pixelSize: 11
            color: Theme.text_faint
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    TagLabel {
        objectName: "local_tag"
        x: card.width - 166
        y: 16
        width: 72
        height: Sizes.tag_height
        text: "本地运行"
        tone: 1
    }
    TagLabel {
        objectName: "quarantine_tag"
        x: card.width - 86
        y: 16
        width: 72
        height: Sizes.tag_height
        text: "安全隔离"
        tone: 0
    }
}
