import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// One plain line under the software list: more rows coming, or all shown.
Item {
    id: footer

    property string text: ""
    property int font_size: 12

    implicitHeight: 36
    Layout.preferredHeight: 36
    Layout.maximumHeight: 36

    AppText {
        objectName: "footer_text"
        anchors.centerIn: parent
        text: footer.text
        font.pixelSize: footer.font_size
        color: Theme.text_faint
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
