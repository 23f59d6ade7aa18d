import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The overview's clean card: the last analysis (tag, progress row while it
// runs, three tiles), the last one-click clean, and rescan / details.
OverviewCardFrame {
    id: card

    // Nothing left to clean: the backend writes exactly this count text.
    readonly property bool clean_system: Adapter.overview_junk_location_text === "0 处"

    title: "清理概况"
    tag_text: Adapter.overview_scan_status
    tag_tone: Adapter.overview_scanning ? 0 : card.clean_system ? 1 : 2

    BlockGap {}
    ColumnLayout {
        objectName: "middle_block"
        Layout.fillWidth: true
        spacing: 8

        ConditionalSlot {
            objectName: "scan_overlay_slot"
            active: Adapter.overview_scanning
            Layout.fillWidth: true
            sourceComponent: OverviewScanOverlay {
                objectName: "overview_scan_overlay"
            }
        }
        RowLayout {
            objectName: "clean_tiles"
            Layout.fillWidth: true
            spacing: 8

            StatTile {
                objectName: "junk_size_tile"
                label: "待清理空间"
                value: Adapter.overview_junk_size_text
                tone: card.clean_system ? 1 : 0
            }
            StatTile {
                objectName: "junk_files_tile"
                label: "垃圾文件"
                value: Adapter.overview_junk_count_text
                tone: 0
            }
            StatTile {
                objectName: "scan_locations_tile"
                label: "扫描位置"
                value: Adapter.overview_junk_location_text
                tone: 0
            }
        }
    }
    BlockGap {}
    ColumnLayout {
        objectName: "bottom_block"
        Layout.fillWidth: true
        spacing: 8

        AppText {
            objectName: "quick_clean_summary"
            Layout.fillWidth: true
            text: Adapter.overview_last_clean_text
            font.pixelSize: 12
            color: Theme.text_faint
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            objectName: "clean_buttons"
            Layout.fillWidth: true
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            AppButton {
                objectName: "rescan_button"
                Layout.preferredHeight: 32
                icon: "refresh"
                text: Adapter.overview_scanning ? "扫描中" : "重新扫描"
                enabled: !Adapter.overview_scanning && !Adapter.quick_clean_running
                onClicked: Adapter.analyze_temp_files()
            }
            AppButton {
                objectName: "details_button"
                Layout.preferredHeight: 32
                icon: "trash"
                text: "查看详情"
                enabled: !Adapter.quick_clean_running
                onClicked: Adapter.switch_page(2)
            }
        }
    }
}
