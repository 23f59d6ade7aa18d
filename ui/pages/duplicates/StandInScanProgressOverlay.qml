import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// Stand-in for the cleanup tools' scan card until it is part of the
// program: the same properties and texts (status line, unfloored
// percentage, "停止扫描" firing stop_scan, the bar and an optional busy bar
// under it, 7 apart then).
Rectangle {
    id: card

    property color fill_color: Theme.warning
    property real progress_floor: 0
    property Component busy_bar: null

    objectName: "scan_progress_overlay"
    implicitHeight: 88
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius

    Column {
        x: Sizes.card_padding
        y: Sizes.card_padding
        width: Math.max(0, card.width - 2 * Sizes.card_padding)
        spacing: card.busy_bar ? 7 : 8

        RowLayout {
            objectName: "overlay_row"
            width: parent.width
            height: 30
            spacing: 10

            AppText {
                objectName: "scan_status_label"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.preferredHeight: 30
                text: Adapter.scan_progress_text
                font.pixelSize: 13
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "scan_percent_label"
                Layout.preferredWidth: implicitWidth
                Layout.preferredHeight: 30
                // Rounded half away from zero, never clamped.
                text: {
                    var x = Adapter.scan_progress * 100;
                    return (x < 0 ? -Math.floor(-x + 0.5) : Math.floor(x + 0.5)) + "%";
                }
                font.pixelSize: 12
                font.weight: Font.Bold
                color: Theme.warning
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                objectName: "stop_button"
                Layout.alignment: Qt.AlignTop
                Layout.preferredHeight: 28
                icon: "close"
                text: "停止扫描"
                danger: true
                onClicked: Adapter.stop_scan()
            }
        }
        ScanProgressBar {
            objectName: "scan_bar"
            width: parent.width
            progress: Math.max(card.progress_floor, Adapter.scan_progress)
            fill_color: card.fill_color
        }
        Loader {
            objectName: "busy_bar"
            width: parent.width
            height: 8
            active: card.busy_bar !== null
            visible: active
            sourceComponent: card.busy_bar
        }
    }
}
