import QtQuick
import Brenvo

// The short vertical line between the title-bar buttons and the window controls.
Item {
    implicitWidth: Sizes.title_divider_width
    implicitHeight: Sizes.title_bar_height

    Rectangle {
        x: (Sizes.title_divider_width - 1) / 2
        y: (Sizes.title_bar_height - 16) / 2
        width: 1
        height: 16
        color: Theme.border
    }
}
