import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// A tag at the top of a row lower than the tag: the row keeps its own
// height and the 32 px pill reaches below it, unclipped, into the gap.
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
        y: 0
        width: root.width
        height: Sizes.tag_height
    }
}
