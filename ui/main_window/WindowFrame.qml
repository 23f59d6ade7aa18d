import QtQuick
import QtQuick.Layouts
import Brenvo

// The window's own frame: rounded outer surface, title bar, and the body with
// the sidebar and the main panel.
Item {
    id: frame

    readonly property int body_margin: Adapter.window_maximized ? 8 : 12

    Rectangle {
        id: surface
        anchors.fill: parent
        color: Theme.window_background
        radius: Adapter.window_maximized ? 0 : 14

        TitleBar {
            id: title_bar
            x: 0
            y: 0
            width: frame.width
        }

        Item {
            id: body
            x: 0
            y: Sizes.title_bar_height
            width: frame.width
            height: Math.max(0, frame.height - Sizes.title_bar_height)

            Rectangle {
                id: sidebar
                objectName: "sidebar"
                x: frame.body_margin
                y: frame.body_margin
                width: 232
                height: Math.max(0, body.height - 2 * frame.body_margin)
                color: Theme.panel
                border.width: 1
                border.color: Theme.border
                radius: Adapter.window_maximized ? 0 : Sizes.card_radius

                NavigationPanel {
                    anchors.fill: parent
                    anchors.margins: 1
                }
            }

            Rectangle {
                id: main_panel
                objectName: "main_panel"
                x: frame.body_margin + 246
                y: frame.body_margin
                width: Math.max(0, frame.width - 2 * frame.body_margin - 246)
                height: sidebar.height
                color: Theme.surface_alt
                border.width: 1
                border.color: Theme.border
                radius: Adapter.window_maximized ? 0 : Sizes.card_radius

                // A click that no header or page item takes.
                MouseArea {
                    objectName: "main_panel_background"
                    anchors.fill: parent
                    onClicked: {
                        Adapter.close_software_menu();
                        Adapter.help_menu_open = false;
                    }
                }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 12

                    // The header row takes its place here once it exists.
                    Item {
                        objectName: "header_row"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 0
                    }

                    // Exists only while no cleanup tool page is open; leaving a
                    // tool page creates it afresh.
                    Loader {
                        objectName: "page_host_slot"
                        active: !(Adapter.current_page === 2 && Adapter.cleanup_tool_index !== 0)
                        visible: active
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: active ? 50 : 0
                        sourceComponent: PageHost {
                            objectName: "page_host"
                        }
                    }
                }
            }
        }
    }
}
