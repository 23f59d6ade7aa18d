import QtQuick
import QtQuick.Layouts

// The gap above a block of an overview card: 10 px, or an equal share of
// the card's spare height.
Item {
    Layout.minimumHeight: 10
    Layout.preferredHeight: 10
    Layout.fillHeight: true
}
