import QtQuick
import QtQuick.Controls as QQC
import Brenvo

// The line edit's own context menu, which the toolkit's text field lacks:
// undo, redo, cut, copy, paste, delete and select all, each enabled only
// when it can act.
QQC.Menu {
    id: menu

    required property QQC.TextField field

    // Its edge is drawn from the window colour, as the field's is: one that
    // shows in the dark theme (a menu takes the window's palette, not the field's).
    palette.window: StandardPalette.outline_window(Theme.dark)

    readonly property bool has_selection: menu.field.selectedText.length > 0

    QQC.MenuItem {
        objectName: "menu_undo"
        text: "撤销"
        enabled: menu.field.canUndo && !menu.field.readOnly
        onTriggered: menu.field.undo()
    }
    QQC.MenuItem {
        objectName: "menu_redo"
        text: "重做"
        enabled: menu.field.canRedo && !menu.field.readOnly
        onTriggered: menu.field.redo()
    }
    QQC.MenuSeparator {}
    QQC.MenuItem {
        objectName: "menu_cut"
        text: "剪切"
        enabled: menu.has_selection && !menu.field.readOnly
        onTriggered: menu.field.cut()
    }
    QQC.MenuItem {
        objectName: "menu_copy"
        text: "复制"
        enabled: menu.has_selection
        onTriggered: menu.field.copy()
    }
    QQC.MenuItem {
        objectName: "menu_paste"
        text: "粘贴"
        enabled: menu.field.canPaste && !menu.field.readOnly
        onTriggered: menu.field.paste()
    }
    QQC.MenuItem {
        objectName: "menu_delete"
        text: "删除"
        enabled: menu.has_selection && !menu.field.readOnly
        onTriggered: menu.field.remove(menu.field.selectionStart, menu.field.selectionEnd)
    }
    QQC.MenuSeparator {}
    QQC.MenuItem {
        objectName: "menu_select_all"
        text: "全选"
        enabled: menu.field.length > 0
        onTriggered: menu.field.selectAll()
    }
}
