import QtQuick
import QtQuick.Layouts
import Brenvo
import "tone.js" as Tone

// A pill with a short status word, tinted by `tone`. A text wider than the
// pill is cut 10 px from its right end, never drawn over a neighbour.
Rectangle {
    id: root

    property string text: ""
    property int tone: 0

    implicitWidth: label.implicitWidth + 20
    implicitHeight: Sizes.tag_height
    Layout.minimumWidth: implicitWidth
    Layout.preferredWidth: implicitWidth
    Layout.fillWidth: false
    Layout.maximumHeight: Sizes.tag_height
    radius: Sizes.tag_height / 2
    color: Tone.background(Theme, root.tone)

    AppText {
        id: label
        objectName: "label"
        x: 10
        y: 4
        width: Math.max(0, root.width - 20)
        height: Sizes.tag_height - 8
        clip: true
        text: root.text
        font.pixelSize: 12
        color: Tone.foreground(Theme, root.tone)
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
