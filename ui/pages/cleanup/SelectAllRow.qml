import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo

// The select-all box of a result toolbar, in two variants of which exactly
// one exists: checked while `all_selected` holds, unchecked otherwise. A
// toggle asks for the opposite of the variant's own mark; whether the
// selection changes is the backend's decision, so the box goes back to that
// mark at once, and a change of the flag replaces the variant.
Item {
    id: root

    property bool all_selected: false
    property string text: "全选"
    signal select_all_toggled(bool checked)

    readonly property Item box: root.all_selected ? checked_variant.item : unchecked_variant.item

    // Whole pixels: the toolbar's layout places its cells on pixel edges.
    implicitWidth: root.box ? Math.ceil(root.box.implicitWidth) : 0
    implicitHeight: Sizes.control_height
    Layout.preferredWidth: root.implicitWidth
    Layout.minimumWidth: root.implicitWidth
    Layout.preferredHeight: Sizes.control_height
    Layout.minimumHeight: Sizes.control_height
    Layout.maximumHeight: Sizes.control_height

    component Variant: QQC.CheckBox {
        id: variant
        required property bool mark
        objectName: "select_all_box"
        height: Sizes.control_height
        text: root.text
        checked: variant.mark
        onToggled: {
            root.select_all_toggled(!variant.mark);
            variant.checked = variant.mark;
        }
    }

    Loader {
        id: checked_variant
        objectName: "select_all_checked"
        active: root.all_selected
        sourceComponent: Variant { mark: true }
    }
    Loader {
        id: unchecked_variant
        objectName: "select_all_unchecked"
        active: !root.all_selected
        sourceComponent: Variant { mark: false }
    }
}
