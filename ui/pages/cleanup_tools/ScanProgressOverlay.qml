import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/percent.js" as Percent

// The card at the top of a tool page while a scan runs: the scan's status
// line, its percentage, "停止扫描" and a bar, all read from the shared scan
// state, whichever tool is scanning. The page places it and gives it its
// width and height (the host's band height, 88 while a scan runs).
RunCard {
    id: card

    // The bar's colour: amber on the junk and registry pages, accent on the
    // drive-C and large-file pages.
    property color fill_color: Theme.warning
    // The least the bar shows; the percentage text is never floored.
    property real progress_floor: 0
    // An optional third cell, 8 high under the bar (the duplicate finder's
    // busy bar); with it the cells stand 7 apart instead of 8.
    property Component busy_bar: null

    objectName: "scan_progress_overlay"
    implicitHeight: 88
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
            Layout.minimumWidth: Math.min(implicitWidth, card.ellipsis_width)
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
            // Whole pixels, as the row places its cells on pixel edges.
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: Math.ceil(implicitWidth)
            Layout.preferredHeight: 30
            // Not clamped: the text shows what the task reports; only the bar clamps.
            // Qt 6.4's linter does not resolve a script imported from a sibling folder.
            // qmllint disable
            text: Percent.roundHalfAway(Adapter.scan_progress * 100) + "%"
            // qmllint enable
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
