import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The card of a network table: what the view puts in (its header, its rows'
// scroll view, a footer) stacked top to bottom without gaps, clipped at the
// card, whose rounded edge is drawn over all of it.
Rectangle {
    id: card

    default property alias content: column.data

    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius
    clip: true

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0
    }

    RoundedEdge {
        anchors.fill: parent
        corner_radius: card.radius
        outside_color: Theme.surface_alt
        border_color: Theme.border
        border_width: 1
    }
}
