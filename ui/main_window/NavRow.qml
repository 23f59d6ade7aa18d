import QtQuick
import Brenvo

// A navigation row: the NavItem roles fill the button's inputs; a click asks
// the backend for the row's page.
NavButton {
    id: row

    required property int index
    required icon
    required title
    required subtitle
    required accent
    required active

    objectName: "nav_row_" + row.index
    onClicked: Adapter.switch_page(row.index)
}
