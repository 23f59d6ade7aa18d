import QtQuick
import Brenvo
import "../../widgets"
import "../cleanup_tools"

// One file of a duplicate group: its group and role tags under its name and
// path. The kept copy shows a shield, "保留" and "保留 1 份" and can be
// neither ticked nor deleted; every other copy has a check box, "重复副本"
// and "删除".
FileRow {
    id: row

    readonly property bool keep: row.entry ? row.entry.keep === true : false

    objectName: "duplicate_group_row_" + row.row_index
    row_index: 0
    row_height: Sizes.duplicate_row_height
    height: Sizes.duplicate_row_height
    icon: row.field("icon")
    tone: row.entry && typeof row.entry.tone === "number" ? row.entry.tone : 3
    removable: !row.keep
    badge_text: "保留 1 份"
    // "打开位置" at the button's own height, over the 32 px "删除".
    open_button_height: Sizes.control_height

    Item {
        objectName: "tag_row"
        width: parent.width
        height: Sizes.tag_height

        // Both tags start at their text's width + 20 and share
        // what the row leaves over equally.
        readonly property real spare: Math.max(0, width - 8 - group_tag.implicitWidth
                                               - copy_tag.implicitWidth) / 2

        TagLabel {
            id: group_tag
            objectName: "group_tag"
            x: 0
            width: implicitWidth + parent.spare
            text: row.field("group")
            tone: 4
        }
        TagLabel {
            id: copy_tag
            objectName: "copy_tag"
            x: group_tag.width + 8
            width: implicitWidth + parent.spare
            text: row.keep ? "保留" : "重复副本"
            tone: row.keep ? 1 : 3
        }
    }
}
