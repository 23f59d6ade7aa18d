import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo

// The select-all box of a result toolbar, in two variants of which exactly
// one exists: the checked one while `checked` holds, the unchecked one
// otherwise. A click asks for the opposite of the variant's own mark
// (`clicked(true)` from the unchecked box, `clicked(false)` from the checked
// one); whether the selection changes is the backend's decision, so the box
// goes back to its mark at once, and only a change of `checked` replaces
// the variant. `enabled` and `text` are the item's own.
Item {
    id: root

    property bool checked: false
    property string text: "全选"
    signal clicked(bool select_all)

    readonly property var box: root.checked ? checked_variant.item : unchecked_variant.item

    // Whole pixels: the toolbar's layout places its cells on pixel edges.
    implicitWidth: root.box ? Math.ceil(root.box.implicitWidth) : 0
    implicitHeight: Sizes.control_height
    Layout.preferredWidth: root.implicitWidth
    Layout.minimumWidth: root.implicitWidth
    Layout.preferredHeight: Sizes.control_height
    Layout.minimumHeight: Sizes.control_height
    Layout.maximumHeight: Sizes.control_height

    // The variants read this file's ids. Qt 6.4's linter cannot follow ids
    // into a component (the runtime resolves them in this file's context).
    // qmllint disable unqualified
    component Variant: QQC.CheckBox {
        id: variant
        required property bool mark
        objectName: "select_all_box"
        height: Sizes.control_height
        text: root.text
        // The label in the theme's text colour, readable in the dark theme too,
        // and the box's edge drawn from a window colour that shows on a dark card.
        palette.windowText: Theme.text
        palette.window: StandardPalette.outline_window(Theme.dark)
        checked: variant.mark
        onToggled: {
            root.clicked(!variant.mark);
            variant.checked = variant.mark;
        }
    }
    // qmllint enable unqualified

    Loader {
        id: checked_variant
        objectName: "select_all_checked"
        active: root.checked
        sourceComponent: Variant { mark: true }
    }
    Loader {
        id: unchecked_variant
        objectName: "select_all_unchecked"
        active: !root.checked
        sourceComponent: Variant { mark: false }
    }
}
