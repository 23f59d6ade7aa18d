import QtQuick
import Brenvo

// The menus, dialogs and dimming layers above the window's content, back to
// front; the last one is drawn topmost and takes the pointer first. Each layer
// exists only while its flag holds, so a dialog shown again starts afresh.
Item {
    id: overlays

    // The files of the parts the layers hold, each read the first time its
    // layer shows (none is part of the window's first frame); empty draws
    // nothing.
    property string help_menu: "../dialogs/HelpMenu.qml"
    property string software_action_menu: "../pages/software/SoftwareActionMenu.qml"
    property string software_details_dialog: "../pages/software/SoftwareDetailsDialog.qml"
    property string uninstall_residue_dialog: "../pages/software/UninstallResidueDialog.qml"
    property string delete_confirm_dialog: "../dialogs/DeleteConfirmDialog.qml"
    property string action_confirm_dialog: "../dialogs/ActionConfirmDialog.qml"
    property string update_dialog: "../dialogs/UpdateDialog.qml"
    property string about_dialog: "../dialogs/AboutDialog.qml"
    property string settings_dialog: "../dialogs/SettingsDialog.qml"

    function file_url(file: string): url {
        return file === "" ? "" : Qt.resolvedUrl(file);
    }

    readonly property bool software_row_selected: Adapter.selected_software_row >= 0
    readonly property bool software_row_valid: overlays.software_row_selected
        && Adapter.selected_software_row < Adapter.software_rows.count

    function close_software_menu() {
        Adapter.close_software_menu();
    }

    // Takes any click outside the help menu and only closes the menu.
    Loader {
        objectName: "help_menu_dismiss_layer"
        anchors.fill: parent
        active: Adapter.help_menu_open
        sourceComponent: MouseArea {
            objectName: "help_menu_dismiss_area"
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: Adapter.help_menu_open = false
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Loader {
        objectName: "help_menu_layer"
        active: Adapter.help_menu_open
        source: overlays.file_url(overlays.help_menu)
    }

    // Closes the program menu on a left press anywhere outside it, the blank
    // page below the list included, and lets the press go on to what lies
    // under it, so a button pressed outside still works. The menu closes once
    // the press has been delivered: the rows ignore the pointer while the
    // menu is open, and closed at once it would let the same press reach a
    // row, which would open that program's details. A right press is left
    // alone: on a row it neither closes nor moves the menu.
    Loader {
        objectName: "software_menu_dismiss_layer"
        anchors.fill: parent
        active: Adapter.software_menu_open && overlays.software_row_selected
        sourceComponent: MouseArea {
            objectName: "software_menu_outside_area"
            acceptedButtons: Qt.LeftButton
            onPressed: (mouse) => {
                mouse.accepted = false;
                // The linter of this toolkit version takes the toolkit's own
                // callLater for a property that may not be a method.
                // qmllint disable type
                Qt.callLater(overlays.close_software_menu);
                // qmllint enable type
            }
        }
    }

    Loader {
        objectName: "software_action_menu_layer"
        active: Adapter.software_menu_open && overlays.software_row_selected
        source: overlays.file_url(overlays.software_action_menu)
        onLoaded: item.objectName = "software_action_menu"
    }

    Loader {
        objectName: "software_details_layer"
        active: Adapter.software_details_open && overlays.software_row_valid
        source: overlays.file_url(overlays.software_details_dialog)
        onLoaded: item.objectName = "software_details_dialog"
    }

    Loader {
        objectName: "residue_scrim_layer"
        anchors.fill: parent
        active: Adapter.residue_dialog_open
        sourceComponent: DialogScrim {
            objectName: "residue_scrim"
            onClicked: Adapter.keep_uninstall_residue()
        }
    }

    Loader {
        objectName: "residue_dialog_layer"
        active: Adapter.residue_dialog_open
        source: overlays.file_url(overlays.uninstall_residue_dialog)
        onLoaded: item.objectName = "uninstall_residue_dialog"
    }

    Loader {
        objectName: "delete_confirm_scrim_layer"
        anchors.fill: parent
        active: Adapter.delete_confirm_open
        sourceComponent: DialogScrim {
            objectName: "delete_confirm_scrim"
            onClicked: Adapter.delete_confirm_open = false
        }
    }

    Loader {
        objectName: "delete_confirm_dialog_layer"
        active: Adapter.delete_confirm_open
        source: overlays.file_url(overlays.delete_confirm_dialog)
    }

    Loader {
        objectName: "repair_confirm_scrim_layer"
        anchors.fill: parent
        active: Adapter.repair_confirm_open
        sourceComponent: DialogScrim {
            objectName: "repair_confirm_scrim"
            onClicked: Adapter.cancel_repair_action()
        }
    }

    Loader {
        objectName: "repair_confirm_dialog_layer"
        active: Adapter.repair_confirm_open
        source: overlays.file_url(overlays.action_confirm_dialog)
    }

    // The update dialog draws its own backdrop, which decides when a click
    // on it dismisses the dialog.
    Item {
        id: update_layer
        objectName: "update_dialog_layer"
        readonly property bool active: Adapter.update_dialog_open
        anchors.fill: parent
        visible: update_layer.active

        Loader {
            id: update_card
            objectName: "update_dialog_card_layer"
            active: Adapter.update_dialog_open
            source: overlays.file_url(overlays.update_dialog)
        }
        Connections {
            target: update_card.item
            ignoreUnknownSignals: true
            function onDismiss() { Adapter.dismiss_update() }
            function onUpdate_now() { Adapter.update_now() }
        }
    }

    Loader {
        objectName: "settings_scrim_layer"
        anchors.fill: parent
        active: Adapter.settings_open
        sourceComponent: DialogScrim {
            objectName: "settings_scrim"
            dark_tint: "#00000066"
            light_tint: "#14203340"
            onClicked: Adapter.settings_open = false
        }
    }

    Loader {
        objectName: "about_scrim_layer"
        anchors.fill: parent
        active: Adapter.about_open
        sourceComponent: DialogScrim {
            objectName: "about_scrim"
            dark_tint: "#00000070"
            light_tint: "#14203336"
            onClicked: Adapter.about_open = false
        }
    }

    Loader {
        objectName: "about_dialog_layer"
        active: Adapter.about_open
        source: overlays.file_url(overlays.about_dialog)
    }

    Loader {
        objectName: "settings_dialog_layer"
        active: Adapter.settings_open
        source: overlays.file_url(overlays.settings_dialog)
    }
}
