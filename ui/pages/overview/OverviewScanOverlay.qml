import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The progress row of the overview's temporary-file analysis: the bar takes
// what the stop button leaves. It exists only while the analysis runs.
RowLayout {
    id: row

    spacing: 8
    Layout.fillWidth: true
    Layout.minimumHeight: 28
    Layout.preferredHeight: 28
    Layout.maximumHeight: 28

    ScanProgressBar {
        objectName: "scan_bar"
        Layout.alignment: Qt.AlignTop
        Layout.minimumWidth: 0
        Layout.preferredWidth: 0
        Layout.fillWidth: true
        Layout.preferredHeight: 10
        progress: Adapter.overview_scan_progress
        fill_color: Theme.accent
    }
    AppButton {
        objectName: "stop_scan_button"
        Layout.alignment: Qt.AlignTop
        Layout.preferredHeight: 28
        text: "停止扫描"
        icon: "close"
        danger: true
        onClicked: Adapter.cancel_overview_scan()
    }
}
