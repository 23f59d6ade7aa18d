import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo

// Stand-in for the result toolbars' select-all box until it is part of the
// program: its mark always shows `all_selected`; a toggle asks for the
// opposite and the mark goes back to the flag, which only the backend
// changes.
QQC.CheckBox {
    id: box

    property bool all_selected: false
    signal select_all_toggled(bool checked)

    objectName: "select_all_box"
    text: "全选"
    checked: box.all_selected
    Layout.preferredHeight: Sizes.control_height
    Layout.minimumHeight: Sizes.control_height
    Layout.maximumHeight: Sizes.control_height
    onToggled: {
        box.select_all_toggled(!box.all_selected);
        box.checked = Qt.binding(function() { return box.all_selected; });
    }
}
