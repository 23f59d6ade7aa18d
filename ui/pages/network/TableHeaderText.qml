import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// One cell of a TableHeader.
AppText {
    Layout.fillHeight: true
    font.pixelSize: 12
    color: Theme.text_faint
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
