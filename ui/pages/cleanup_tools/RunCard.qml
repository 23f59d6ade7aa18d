import QtQuick
import Brenvo

// The card of a running scan or clean at the top of a tool page: what the
// page's card puts in, stacked `spacing` apart, 12 px in from its edges. A
// status line in it shrinks no further than `ellipsis_width`, the width of
// an ellipsis in the status font.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing
    readonly property real ellipsis_width: ellipsis.advanceWidth

    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.panel_radius

    TextMetrics {
        id: ellipsis
        font.pixelSize: 13
        text: "…"
    }

    Column {
        id: column
        x: Sizes.card_padding
        y: Sizes.card_padding
        width: Math.max(0, card.width - 2 * Sizes.card_padding)
    }
}
