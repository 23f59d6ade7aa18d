import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The menu of the selected program: open its folder, show its details,
// uninstall it. It opens at the press that asked for it, pushed inside the
// window's edges, and closes after any entry; other clicks on the window
// close it through the window itself.
Item {
    id: menu

    // The stored press position is relative to the main panel's corner.
    readonly property point origin: {
        const w = menu.Window.window;
        return w && w.main_panel_origin !== undefined ? w.main_panel_origin : Qt.point(0, 0);
    }
    readonly property real window_width: menu.Window.width
    readonly property real window_height: menu.Window.height
    readonly property real panel_width: Sizes.software_menu_width
    readonly property real panel_height: Sizes.software_menu_height

    // The left and top limits win when the window is too small for both.
    x: Math.max(12, Math.min(Adapter.software_menu_x + menu.origin.x, menu.window_width - menu.panel_width - 12))
    y: Math.max(Sizes.title_bar_height + 8,
                Math.min(Adapter.software_menu_y + menu.origin.y, menu.window_height - menu.panel_height - 12))
    width: menu.panel_width
    height: menu.panel_height

    function act(action) {
        const row = Adapter.selected_software_row;
        action(row);
        Adapter.close_software_menu();
    }

    Rectangle {
        objectName: "menu_outer_shadow"
        x: -10
        y: 6
        width: 196
        height: 140
        radius: 30
        color: "#08142033"
    }
    Rectangle {
        objectName: "menu_inner_shadow"
        x: -6
        y: 2
        width: 188
        height: 140
        radius: 26
        color: "#10142033"
    }

    Rectangle {
        objectName: "software_menu_panel"
        width: menu.panel_width
        height: menu.panel_height
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        // Takes the presses on the panel between its entries, so they do not
        // reach the window's background and close the menu.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }

        ColumnLayout {
            x: 8
            y: 8
            width: menu.panel_width - 16
            spacing: 4

            Entry {
                objectName: "menu_open_location"
                icon: "folder"
                text: "打开所在位置"
                onClicked: menu.act((row) => Adapter.open_software_location(row))
            }
            Entry {
                objectName: "menu_details"
                icon: "info"
                text: "详细信息"
                onClicked: menu.act((row) => Adapter.show_software_details(row))
            }
            Entry {
                objectName: "menu_uninstall"
                icon: "trash"
                text: "卸载"
                danger: true
                onClicked: menu.act((row) => Adapter.uninstall_software(row))
            }
        }
    }

    component Entry: MenuEntry {
        Layout.fillWidth: true
        Layout.preferredHeight: Sizes.menu_entry_height
    }
}
