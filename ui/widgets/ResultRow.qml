import QtQuick
import Brenvo

// One junk or drive-C finding (a CleanResultItem): name over path, size over
// file count.
ResultRowBase {
    id: row

    row_height: Sizes.result_row_height
    first_line: row.field("name")
    second_line: row.field("path")
    last_width: 168

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: 168
        spacing: Sizes.text_line_gap

        AppText {
            objectName: "size_text"
            width: 168
            text: row.field("size_text")
            font.pixelSize: 14
            color: Theme.text
            horizontalAlignment: Text.AlignRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "count_text"
            width: 168
            text: row.field("count_text")
            font.pixelSize: 12
            color: Theme.text_faint
            horizontalAlignment: Text.AlignRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
