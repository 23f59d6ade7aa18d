import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The overview's memory card: usage bar, used / total and available lines,
// and the three figure tiles.
OverviewCardFrame {
    id: card

    title: "内存概况"
    tag_text: Adapter.memory_load_text
    tag_tone: 0

    BlockGap {}
    ColumnLayout {
        objectName: "middle_block"
        Layout.fillWidth: true
        spacing: 8

        ScanProgressBar {
            objectName: "memory_bar"
            Layout.fillWidth: true
            Layout.preferredHeight: 10
            Layout.minimumHeight: 10
            Layout.maximumHeight: 10
            progress: Adapter.memory_load
        }
        AppText {
            objectName: "memory_used_line"
            Layout.fillWidth: true
            text: "已用 " + Adapter.memory_used_text + " / 总计 " + Adapter.memory_total_text
            font.pixelSize: 13
            color: Theme.text_secondary
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "memory_available_line"
            Layout.fillWidth: true
            text: "可用 " + Adapter.memory_available_text
            font.pixelSize: 12
            color: Theme.text_faint
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    BlockGap {}
    RowLayout {
        objectName: "bottom_block"
        Layout.fillWidth: true
        spacing: 8

        StatTile {
            objectName: "memory_used_tile"
            label: "已用内存"
            value: Adapter.memory_used_text
            tone: 0
        }
        StatTile {
            objectName: "memory_available_tile"
            label: "可用内存"
            value: Adapter.memory_available_text
            tone: 1
        }
        StatTile {
            objectName: "memory_total_tile"
            label: "总内存"
            value: Adapter.memory_total_text
            tone: 0
        }
    }
}
