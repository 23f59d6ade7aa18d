import QtQuick
import Brenvo
import "../widgets"

// One on/off setting: icon, title, description and the switch at the right
// end. `checked` is the switch's own state, so flipping the switch is the
// whole act of changing the setting. Only the switch takes the pointer.
Item {
    id: row

    property string icon: ""
    property string title: ""
    property string description: ""
    property alias checked: toggle.checked

    height: 62

    SizedIcon {
        x: 0
        y: 14
        size: 34
        radius: 12
        icon_size: 17
        icon: row.icon
        tone: 4
    }

    AppText {
        objectName: "setting_title"
        x: 46
        y: 10
        width: row.width - 108
        height: 20
        text: row.title
        font.pixelSize: 14
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    AppText {
        objectName: "setting_description"
        x: 46
        y: 34
        width: row.width - 108
        height: 16
        text: row.description
        font.pixelSize: 11
        color: Theme.text_faint
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    ToggleSwitch {
        id: toggle
        objectName: "setting_switch"
        x: row.width - 48
        y: 18
    }
}
