import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// A catalogue as a two-column grid of 84 px tool cards in list order (row i
// in column i mod 2); a click reports the card's position in the list.
CardGrid {
    id: grid

    // A model of ToolTile rows.
    property var tiles: null
    signal picked(int index)

    card_count: cards.count
    row_height: Sizes.tool_page_card_height

    Repeater {
        id: cards
        model: grid.tiles
        ToolCard {
            id: card
            required property int index
            required property int group
            required icon
            required title
            required description
            objectName: "tool_card_" + card.index
            tone: card.group
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            Layout.fillWidth: true
            Layout.minimumHeight: Sizes.tool_page_card_height
            Layout.preferredHeight: Sizes.tool_page_card_height
            Layout.maximumHeight: Sizes.tool_page_card_height
            // The runtime resolves `grid` in this file's context; Qt 6.4's
            // linter does not follow ids into a delegate with required
            // properties, so its "unqualified" check is off for this line.
            // qmllint disable unqualified
            onClicked: grid.picked(card.index)
            // qmllint enable unqualified
        }
    }
}
