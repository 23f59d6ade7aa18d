import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The 36 px strip at the top: drag area with logo and name, the settings and
// help buttons, a divider and the three window controls. Window operations
// are the backend's: the bar only fires callbacks.
Rectangle {
    id: root

    height: Sizes.title_bar_height
    color: Theme.panel

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: title_group
            objectName: "title_group"
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                anchors.fill: parent
                spacing: Sizes.title_group_spacing

                Item {
                    Layout.preferredWidth: Sizes.title_group_gap
                    Layout.fillHeight: true
                }
                Item {
                    Layout.preferredWidth: Sizes.title_logo_box
                    Layout.fillHeight: true

                    AppLogo {
                        objectName: "title_logo"
                        size: Sizes.title_logo_size
                        x: (Sizes.title_logo_box - Sizes.title_logo_size) / 2
                        y: (Sizes.title_bar_height - Sizes.title_logo_size) / 2
                    }
                }
                Text {
                    text: "Brenvo"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    Layout.fillHeight: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onPressed: Adapter.drag_window()
                onDoubleClicked: Adapter.toggle_maximize()
            }
        }

        TitleBarButton {
            objectName: "settings_button"
            icon: "settings"
            active: Adapter.settings_open
            Layout.preferredWidth: Sizes.title_button_width
            Layout.fillHeight: true
            onClicked: {
                Adapter.close_software_menu();
                Adapter.help_menu_open = false;
                Adapter.about_open = false;
                Adapter.settings_open = true;
            }
        }
        TitleBarButton {
            objectName: "help_button"
            icon: "chevron-down"
            active: Adapter.help_menu_open
            Layout.preferredWidth: Sizes.title_button_width
            Layout.fillHeight: true
            onClicked: {
                Adapter.close_software_menu();
                Adapter.about_open = false;
                Adapter.settings_open = false;
                Adapter.help_menu_open = !Adapter.help_menu_open;
            }
        }
        TitleBarDivider {
            objectName: "title_divider"
            Layout.preferredWidth: Sizes.title_divider_width
            Layout.fillHeight: true
        }
        WindowControlIcon {
            objectName: "minimize_button"
            name: "minimize"
            Layout.preferredWidth: Sizes.window_button_width
            Layout.fillHeight: true
            onClicked: Adapter.minimize_window()
        }
        WindowControlIcon {
            objectName: "maximize_button"
            name: Adapter.window_maximized ? "restore" : "maximize"
            Layout.preferredWidth: Sizes.window_button_width
            Layout.fillHeight: true
            onClicked: Adapter.toggle_maximize()
        }
        WindowControlIcon {
            objectName: "close_button"
            name: "close"
            danger: true
            Layout.preferredWidth: Sizes.window_button_width
            Layout.fillHeight: true
            onClicked: Adapter.close_window()
        }
    }
}
