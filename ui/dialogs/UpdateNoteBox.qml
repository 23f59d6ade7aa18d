import QtQuick
import QtQuick.Layouts
import Brenvo

// A box of the update dialog that takes all the height the dialog can spare,
// with the lines it holds stacked `spacing` apart and centred in it.
Rectangle {
    id: box

    default property alias lines: column.data
    property alias spacing: column.spacing

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: column.implicitHeight
    Layout.preferredHeight: column.implicitHeight
    radius: 16
    color: Theme.surface_alt

    Column {
        id: column
        width: box.width
        y: (box.height - column.height) / 2
    }
}
