import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// One log entry: its time at the top left, its level as a badge at the top
// right, the message on one line below. The card stays 74 px high; a message
// longer than its room ends in an ellipsis inside the card, and the pointer
// resting on it shows the whole message.
Rectangle {
    id: card

    required property int index
    required property string level
    required property string message
    required property string time

    // 24 px of padding, the time and the badge: the narrowest the header fits in.
    readonly property real min_width: 24 + time_text.implicitWidth + badge.implicitWidth

    objectName: "log_card_" + card.index
    height: 74
    radius: Sizes.badge_radius
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    RowLayout {
        objectName: "header_line"
        x: 12
        y: 12
        width: Math.max(0, card.width - 24)
        height: 32
        spacing: 0

        AppText {
            id: time_text
            objectName: "time"
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            Layout.minimumWidth: implicitWidth
            Layout.preferredWidth: implicitWidth
            Layout.fillWidth: true
            text: card.time
            font.pixelSize: 12
            color: Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            Layout.fillWidth: true
        }
        TagLabel {
            id: badge
            objectName: "level"
            // Whole pixels, so the badge ends exactly at the line's right edge.
            Layout.minimumWidth: Math.ceil(badge.implicitWidth)
            Layout.preferredWidth: Math.ceil(badge.implicitWidth)
            Layout.preferredHeight: Sizes.tag_height
            text: card.level
            tone: card.level === "ERROR" ? 3 : card.level === "WARN" ? 2 : 1
        }
    }
    AppText {
        id: message_text
        objectName: "message"
        x: 12
        y: 48
        width: Math.max(0, card.width - 24)
        // From the header line to the card's bottom edge.
        height: card.height - 48
        text: card.message
        font.pixelSize: 13
        color: Theme.text
        // The 26 px below the header hold one line: the message is that
        // line, elided. Wrapped elision drops its ellipsis where a line
        // breaks before a long word (a host name), so the cut would not show.
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text

        FullTextTip {}
    }
}
