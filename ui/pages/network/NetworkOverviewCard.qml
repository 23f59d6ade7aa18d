import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The information view's overview while no read runs: the globe tile, the
// report's summary and, right-aligned, when it was last read.
ColumnLayout {
    id: overview
    objectName: "network_overview_card"

    spacing: 0

    RowLayout {
        objectName: "overview_row"
        Layout.topMargin: 14
        Layout.bottomMargin: 14
        Layout.leftMargin: 14
        Layout.rightMargin: 14
        Layout.fillWidth: true
        Layout.maximumHeight: 44
        spacing: 12

        SizedIcon {
            objectName: "overview_tile"
            Layout.minimumWidth: 44
            Layout.maximumWidth: 44
            Layout.minimumHeight: 44
            Layout.maximumHeight: 44
            size: 44
            radius: 14
            filled: true
            icon_size: 20
            icon: "globe"
            tone: 0
        }

        ColumnLayout {
            objectName: "overview_text"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            AppText {
                objectName: "overview_title"
                Layout.fillWidth: true
                text: "当前网络概览"
                font.pixelSize: 14
                color: Theme.accent
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "overview_summary"
                Layout.fillWidth: true
                text: Adapter.net_info_summary
                font.pixelSize: 12
                color: Theme.text_secondary
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        ColumnLayout {
            objectName: "overview_time"
            Layout.minimumWidth: 178
            Layout.preferredWidth: 178
            Layout.maximumWidth: 178
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            AppText {
                objectName: "overview_time_caption"
                Layout.preferredWidth: 178
                horizontalAlignment: Text.AlignRight
                text: "最近刷新"
                font.pixelSize: 11
                color: Theme.text_faint
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "overview_refreshed_at"
                Layout.preferredWidth: 178
                horizontalAlignment: Text.AlignRight
                text: Adapter.net_info_refreshed_at
                font.pixelSize: 12
                color: Theme.text
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
