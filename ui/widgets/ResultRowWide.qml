import QtQuick
import Brenvo

// One registry finding (a RegistryEntry): name over location, and the
// reason it was judged invalid, wrapping in a 260 px column.
ResultRowBase {
    id: row

    row_height: Sizes.tall_row_height
    first_line: row.field("name")
    second_line: row.field("location")
    last_width: 260

    AppText {
        objectName: "reason"
        anchors.verticalCenter: parent.verticalCenter
        width: 260
        text: row.field("reason")
        font.pixelSize: 12
        color: Theme.text_secondary
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
