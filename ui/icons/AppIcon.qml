import QtQuick
import Brenvo
import "glyphs.js" as Glyphs

// A named vector glyph. The stroke keeps its width in pixels at every icon
// size: the outline is scaled, the pen is not. A name draws one outline
// ("settings" two, the hub over the gear); any other string the fallback.
Item {
    id: root

    property string name: ""
    property color color: Theme.text_secondary
    readonly property bool known: Glyphs.isKnown(name)

    // The glyphs read these through `outline_at`: a row of a list is made in
    // steps between frames, and on a busy machine the second glyph's Loader
    // can make its glyph while this icon's own bindings (these among them)
    // have not run yet.
    readonly property var outlines: Glyphs.outlinesFor(name)
    function outline_at(index: int): var {
        return root.outlines && index < root.outlines.length ? root.outlines[index] : null;
    }

    implicitWidth: 22
    implicitHeight: 22

    GlyphPath {
        objectName: "glyph0"
        outline: root.outline_at(0)
        color: root.color
        width: root.width
        height: root.height
    }

    // Only a name of two outlines makes the second glyph: nearly every icon
    // has one, and an idle glyph still costs a painted item.
    Loader {
        active: root.outline_at(1) !== null
        // The glyph reads this file's root by its id, which the linter of
        // this toolkit version cannot follow into a component.
        // qmllint disable unqualified
        sourceComponent: GlyphPath {
            objectName: "glyph1"
            outline: root.outline_at(1)
            color: root.color
            width: root.width
            height: root.height
        }
        // qmllint enable unqualified
    }
}
