import QtQuick
import Brenvo

// The three user settings over their scrim. Each shown value is the
// window's own: the dialog shows what it holds on opening and every later
// write of it (the backend's write-back after a failed change included),
// and a click writes it at once; the window's trackers take it from there.
DialogFrame {
    id: dialog
    objectName: "settings_dialog"

    max_width: Sizes.settings_max_width
    max_height: Sizes.settings_max_height
    side_margin: 48
    height_margin: 64
    top_gap: 8

    SettingsPanel {
        id: panel
        anchors.fill: parent
        onClose: Adapter.settings_open = false
        onQuit: {
            Adapter.settings_open = false;
            Adapter.quit_app();
        }
        onDark_modeChanged: {
            if (Adapter.dark_mode !== panel.dark_mode)
                Adapter.dark_mode = panel.dark_mode;
        }
        onStartup_checkedChanged: {
            if (Adapter.launch_on_startup !== panel.startup_checked)
                Adapter.launch_on_startup = panel.startup_checked;
        }
        onTray_checkedChanged: {
            if (Adapter.tray_on_close !== panel.tray_checked)
                Adapter.tray_on_close = panel.tray_checked;
        }
    }

    // Separate from the panel's own writes, so a click never cuts the tie.
    Binding {
        target: panel
        property: "dark_mode"
        value: Adapter.dark_mode
    }
    Binding {
        target: panel
        property: "startup_checked"
        value: Adapter.launch_on_startup
    }
    Binding {
        target: panel
        property: "tray_checked"
        value: Adapter.tray_on_close
    }
}
