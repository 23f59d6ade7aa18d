import QtQuick
import Brenvo
import "../../widgets"

// Stand-in for the cleanup tools' clean progress card until it is part of
// the program, in the design without a percentage: the run's status line,
// one line, top-aligned, then a green bar 8 below it; 8 below the scan card
// while a scan runs too.
Rectangle {
    id: card

    property bool show_percent: false

    objectName: "clean_progress_section"
    y: Adapter.scan_running ? card.height + 8 : 0
    implicitHeight: 76
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius

    Column {
        x: Sizes.card_padding
        y: Sizes.card_padding
        width: Math.max(0, card.width - 2 * Sizes.card_padding)
        spacing: 8

        AppText {
            objectName: "clean_status_label"
            width: parent.width
            text: Adapter.clean_task_text
            font.pixelSize: 13
            color: Theme.text
            verticalAlignment: Text.AlignTop
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ScanProgressBar {
            objectName: "clean_bar"
            width: parent.width
            progress: Adapter.clean_task_progress
            fill_color: Theme.success
        }
    }
}
