import QtQuick
import QtQuick.Layouts
import Brenvo

// One heading of a table's column header: small and faint, centred in the
// header's height and cut at its cell's end.
AppText {
    Layout.fillHeight: true
    font.pixelSize: 12
    color: Theme.text_faint
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
