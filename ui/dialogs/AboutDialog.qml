import QtQuick
import Brenvo

// The product information over its scrim. It changes nothing in the
// program: it closes itself and asks the window to open the maker's pages.
DialogFrame {
    id: dialog
    objectName: "about_dialog"

    max_width: Sizes.about_max_width
    max_height: Sizes.about_max_height
    side_margin: 56
    height_margin: 72
    top_gap: 8

    Rectangle {
        objectName: "about_outer_shadow"
        x: 3
        y: 20
        width: dialog.width - 6
        height: dialog.height - 16
        radius: 30
        color: Theme.rgba("#14203308")
    }

    Rectangle {
        objectName: "about_inner_shadow"
        x: 8
        y: 14
        width: dialog.width - 16
        height: dialog.height - 14
        radius: 26
        color: Theme.rgba("#14203312")
    }

    AboutPanel {
        x: 12
        y: 10
        width: dialog.width - 24
        height: dialog.height - 18
        version: Adapter.app_version
        onClose: Adapter.about_open = false
        onOpen_link: (url) => Adapter.open_link(url)
    }
}
