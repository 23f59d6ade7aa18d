import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// A tag at the top of a row lower than the tag: the row keeps its own
// height and the 32 px pill reaches below it, unclipped, into the gap.
// The pill is its text's width + 20 and stands at the slot's right end,
// whatever width the row has handed the slot: a text written before the
// window's first frame can reach the row's layout only a frame later, and
// the pill must not show that frame at the old text's width, cut.
Item {
    id: root

    property alias text: tag.text
    property alias tone: tag.tone

    implicitWidth: tag.implicitWidth
    Layout.minimumWidth: tag.implicitWidth
    Layout.preferredWidth: tag.implicitWidth
    Layout.fillHeight: true

    TagLabel {
        id: tag
        objectName: "tag"
        x: root.width - width
        y: 0
        width: implicitWidth
        height: Sizes.tag_height
    }
}
