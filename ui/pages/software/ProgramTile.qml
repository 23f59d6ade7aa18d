import QtQuick
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// A program's tile: its own picture, `inset` in from a light square frame of
// `size`, where it has one; else the 46 px glyph tile of its kind, centred in
// that square with the frame's corners. The object names are the user's.
Item {
    id: tile

    property var entry: null
    property real size: Sizes.icon_tile_size
    property real inset: 4
    property real corner_radius: Sizes.tile_radius
    property string frame_name: ""
    property string picture_name: ""
    property string fallback_name: ""

    implicitWidth: tile.size
    implicitHeight: tile.size

    Rectangle {
        objectName: tile.frame_name
        width: tile.size
        height: tile.size
        radius: tile.corner_radius
        color: "#f9fbfd"
        border.width: 1
        border.color: "#e7eef5"
        visible: picture.has_image

        ProgramPicture {
            id: picture
            objectName: tile.picture_name
            x: tile.inset
            y: tile.inset
            width: tile.size - 2 * tile.inset
            height: tile.size - 2 * tile.inset
            image: tile.entry ? tile.entry.icon : undefined
            Accessible.role: Accessible.Graphic
            // Qt 6.4's linter does not resolve a script imported from a sibling folder.
            // qmllint disable
            Accessible.name: RowField.text(tile.entry, "name")
            // qmllint enable
        }
    }

    SizedIcon {
        objectName: tile.fallback_name
        x: (tile.size - Sizes.icon_tile_size) / 2
        y: (tile.size - Sizes.icon_tile_size) / 2
        radius: tile.corner_radius
        visible: !picture.has_image
        // qmllint disable
        icon: RowField.text(tile.entry, "icon_name")
        // qmllint enable
        tone: tile.entry && tile.entry.tone !== undefined ? tile.entry.tone : 4
    }
}
