import QtQuick
import Brenvo

// A 46 x 36 window control (minimise, maximise/restore, close) with its own
// four glyphs; `danger` gives the close control its red look.
Rectangle {
    id: root

    property string name: ""
    property bool danger: false
    signal clicked

    readonly property color glyph_color: root.danger && touch.containsMouse ? "#ffffff" : Theme.text_secondary
    // The outline of the named glyph in a 10 x 10 view box; no glyph for any other name.
    readonly property string glyph_path: {
        switch (root.name) {
        case "minimize":
            return "M 1 5 L 9 5";
        case "maximize":
            return "M 1.5 1.5 L 8.5 1.5 L 8.5 8.5 L 1.5 8.5 Z";
        case "restore":
            return "M 3.2 1.5 L 8.5 1.5 L 8.5 6.8 M 6.8 3.2 L 1.5 3.2 L 1.5 8.5 L 6.8 8.5 Z";
        case "close":
            return "M 2 2 L 8 8 M 8 2 L 2 8";
        }
        return "";
    }

    implicitWidth: Sizes.window_button_width
    implicitHeight: Sizes.title_bar_height
    color: touch.pressed ? (root.danger ? "#e16a78" : Theme.border)
                         : touch.containsMouse ? (root.danger ? "#f06e7c" : Theme.hover) : "transparent"

    Item {
        id: glyph_box
        x: (Sizes.window_button_width - 12) / 2
        y: (Sizes.title_bar_height - 12) / 2
        width: 12
        height: 12

        VectorPath {
            // 10 x 10 view box fitted into 12 px less the stroke: scale 1.08 at (0.6, 0.6).
            objectName: "glyph"
            visible: root.glyph_path !== ""
            x: 0.6
            y: 0.6
            width: 10
            height: 10
            scale: 1.08
            transformOrigin: Item.TopLeft
            outline: root.glyph_path
            stroke_width: 1.2 / 1.08
            stroke_color: root.glyph_color
        }
    }

    ClickArea {
        id: touch
        onClicked: root.clicked()
    }
}
