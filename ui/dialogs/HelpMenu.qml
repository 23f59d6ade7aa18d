import QtQuick
import Brenvo

// The menu under the title bar's help button, its right edge where the gap
// before the window controls begins. Any entry closes it; "关于" opens the
// about dialog without the backend, the others go to the backend by code.
Item {
    id: menu
    objectName: "help_menu"

    x: Math.max(12, Window.width - 3 * Sizes.window_button_width - 12 - Sizes.help_menu_width)
    y: Sizes.title_bar_height - 2
    width: Sizes.help_menu_width
    height: 172

    // The dismiss layer beneath takes every press outside the menu; typing
    // reaches nothing beneath either while the menu is open.
    ModalKeySink {}

    HelpMenuPanel {
        onAction: (code) => {
            if (code === 2)
                Adapter.about_open = true;
            else
                Adapter.help_menu_action(code);
            Adapter.help_menu_open = false;
        }
    }
}
