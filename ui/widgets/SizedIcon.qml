import QtQuick
import Brenvo
import "../icons"
import "tone.js" as Tone

// A glyph centred on a rounded tile tinted by `tone`; `filled` gives the
// accent tile with a white glyph whatever the tone.
Rectangle {
    id: root

    property string icon: ""
    property real size: Sizes.icon_tile_size
    property real icon_size: Sizes.icon_size
    property bool filled: false
    property int tone: 4

    implicitWidth: root.size
    implicitHeight: root.size
    radius: Sizes.tile_radius
    color: root.filled ? Theme.accent : Tone.background(Theme, root.tone)

    AppIcon {
        objectName: "glyph"
        x: (root.size - root.icon_size) / 2
        y: (root.size - root.icon_size) / 2
        width: root.icon_size
        height: root.icon_size
        name: root.icon
        color: root.filled ? "#ffffff" : Tone.foreground(Theme, root.tone)
    }
}
