import QtQuick
import Brenvo
import "../../widgets"
import "../../widgets/percent.js" as Percent

// The card at the top of a tool page while a clean or a deletion runs: the
// run's status line, on the junk page its percentage, and a green bar, read
// from the shared clean state. The page gives it its width and height (the
// host's band height); while a scan runs too it sits 8 below the scan card,
// which is as high as itself.
RunCard {
    id: card

    // The junk page's design: an 18 px row with the percentage at its right
    // end and the status elided; without it the status line stands alone, one
    // line of its own height, top-aligned and never elided.
    property bool show_percent: false

    objectName: "clean_progress_section"
    y: Adapter.scan_running ? card.height + 8 : 0
    implicitHeight: 76
    spacing: 8

    Item {
        objectName: "section_row"
        width: parent.width
        height: card.show_percent ? 18 : status.implicitHeight

        AppText {
            id: status
            objectName: "clean_status_label"
            // Its own width, shrinking down to an ellipsis before it
            // pushes the percentage out of the row.
            width: !card.show_percent ? parent.width
                : Math.max(Math.min(status.implicitWidth, card.ellipsis_width),
                           Math.min(status.implicitWidth, parent.width - percent.implicitWidth))
            height: card.show_percent ? 18 : status.implicitHeight
            text: Adapter.clean_task_text
            font.pixelSize: 13
            color: Theme.text
            verticalAlignment: card.show_percent ? Text.AlignVCenter : Text.AlignTop
            elide: card.show_percent ? Text.ElideRight : Text.ElideNone
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            id: percent
            objectName: "clean_percent_label"
            visible: card.show_percent
            x: parent.width - percent.implicitWidth
            width: percent.implicitWidth
            height: 18
            // Not clamped: the text shows what the task reports; only the bar clamps.
            // Qt 6.4's linter does not resolve a script imported from a sibling folder.
            // qmllint disable
            text: Percent.roundHalfAway(Adapter.clean_task_progress * 100) + "%"
            // qmllint enable
            font.pixelSize: 12
            font.weight: Font.Bold
            color: Theme.success
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !card.show_percent
        }
    }
    ScanProgressBar {
        objectName: "clean_bar"
        width: parent.width
        progress: Adapter.clean_task_progress
        fill_color: Theme.success
    }
}
