import QtQuick
import QtQuick.Layouts
import Brenvo

// The clean page: the hub of the cleaning tools. It only ever shows the
// feature cards; an opened tool replaces the whole page host.
ColumnLayout {
    id: page

    spacing: 0
    Layout.fillWidth: true
    Layout.minimumHeight: cards.grid_height
    Layout.preferredHeight: cards.grid_height
    Layout.maximumHeight: cards.grid_height

    CleanFeatureCards {
        id: cards
        objectName: "clean_feature_cards"
    }
}
