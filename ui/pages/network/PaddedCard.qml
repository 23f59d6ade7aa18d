import QtQuick
import QtQuick.Layouts
import Brenvo

// A card of the network views: what the view puts in stacked 12 px in from
// every edge, `spacing` apart, the card as high as they need.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing

    implicitHeight: column.implicitHeight + 24
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: Math.max(0, card.width - 24)
    }
}
