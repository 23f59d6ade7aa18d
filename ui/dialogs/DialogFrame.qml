import QtQuick
import Brenvo

// The box of a dialog: as large as its maximum allows within the window less
// its margins, centred, but never with its top nearer the window's top than
// the title bar plus `top_gap`. It follows the window while it is resized.
Item {
    id: frame

    property real max_width: 0
    property real max_height: 0
    property real side_margin: 48
    property real height_margin: 56
    property real top_gap: 10

    // The window's content area, which every dialog is placed in.
    readonly property real area_width: Window.width
    readonly property real area_height: Window.height

    width: Math.max(0, Math.min(frame.max_width, frame.area_width - frame.side_margin))
    height: Math.max(0, Math.min(frame.max_height, frame.area_height - frame.height_margin))
    x: (frame.area_width - frame.width) / 2
    y: Math.max(Sizes.title_bar_height + frame.top_gap, (frame.area_height - frame.height) / 2)
}
