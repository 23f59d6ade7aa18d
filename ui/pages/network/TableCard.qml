import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The card of a network table: the header's `headings` over every row of
// `model` (all created, each made by `row`) in a scroll view that never
// scrolls sideways, then what the view puts under them (a footer), stacked
// without gaps and clipped at the card, whose rounded edge is drawn over all.
Rectangle {
    id: card

    property alias headings: header.cells
    property alias model: rows_repeater.model
    property Component row: null
    // The object names of the scroll view and of the column of rows.
    property string list_name: ""
    property string rows_name: ""
    default property alias footer: column.data

    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius
    clip: true

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        TableHeader {
            id: header
            content_width: scroll.contentWidth
        }

        AppScrollView {
            id: scroll
            objectName: card.list_name
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            contentWidth: Math.max(0, card.width - Sizes.list_gutter)
            contentHeight: Math.max(scroll.height, rows.implicitHeight)

            Column {
                id: rows
                objectName: card.rows_name
                width: scroll.contentWidth
                spacing: 0

                Repeater {
                    id: rows_repeater
                    delegate: card.row
                }
            }
        }
    }

    RoundedEdge {
        anchors.fill: parent
        corner_radius: card.radius
        outside_color: Theme.surface_alt
        border_color: Theme.border
        border_width: 1
    }
}
