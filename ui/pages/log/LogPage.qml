import QtQuick
import QtQuick.Layouts
import Brenvo

// The operation log, newest entry first: one 74 px card per row, 8 px apart.
// Cards are drawn in list order, so a card covers the overflow of the one
// above it.
Column {
    id: page

    readonly property real list_height: cards.count > 0 ? cards.count * 82 - 8 : 0

    spacing: 8
    Layout.fillWidth: true
    Layout.minimumWidth: {
        let widest = 0;
        for (let i = 0; i < page.children.length; ++i) {
            const card = page.children[i] as LogCard;
            if (card)
                widest = Math.max(widest, card.min_width);
        }
        return widest;
    }
    Layout.minimumHeight: page.list_height
    Layout.preferredHeight: page.list_height
    Layout.maximumHeight: page.list_height

    Repeater {
        id: cards
        model: Adapter.log_rows
        LogCard {
            width: parent ? parent.width : 0
        }
    }
}
