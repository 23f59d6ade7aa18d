import QtQuick
import Brenvo
import "../widgets"

// The help menu's card: four entries and a separator. Only the entries take
// the pointer; a press on the frame, its padding or the gaps falls through.
Rectangle {
    id: panel
    objectName: "help_menu_panel"

    // The code of the chosen entry: 1 help, 2 about, 3 update check, 4 more software.
    signal action(int code)

    width: Sizes.help_menu_width
    height: 172
    radius: Sizes.panel_radius
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    component Entry: MenuEntry {
        width: Sizes.help_menu_entry_width
        height: Sizes.menu_entry_height
    }

    Column {
        x: 8
        y: 8
        spacing: 2

        Entry {
            objectName: "help_entry_help"
            icon: "help"
            text: "帮助"
            onClicked: panel.action(1)
        }
        Entry {
            objectName: "help_entry_about"
            icon: "info"
            text: "关于"
            onClicked: panel.action(2)
        }
        Entry {
            objectName: "help_entry_update"
            icon: "refresh"
            text: "检查更新"
            onClicked: panel.action(3)
        }
        Item {
            objectName: "help_menu_separator"
            width: Sizes.help_menu_entry_width
            height: 9

            Rectangle {
                x: 12
                y: 4
                width: Sizes.help_menu_entry_width - 24
                height: 1
                color: Theme.border
            }
        }
        Entry {
            objectName: "help_entry_more"
            icon: "apps"
            text: "更多软件"
            onClicked: panel.action(4)
        }
    }
}
