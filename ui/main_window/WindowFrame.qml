import QtQuick
import QtQuick.Layouts
import Brenvo

// The window's own frame: rounded outer surface, title bar, and the body with
// the sidebar and the main panel.
Item {
    id: frame

    readonly property int body_margin: Adapter.window_maximized ? 8 : 12
    readonly property bool tool_page_open: Adapter.current_page === 2 && Adapter.cleanup_tool_index !== 0
    readonly property bool network_view_open: Adapter.current_page === 5 && Adapter.network_view_index !== 0
    readonly property bool network_task_running: frame.network_view_open
        && (Adapter.network_info_loading || Adapter.network_diagnosing || Adapter.network_repairing
            || Adapter.dns_testing || Adapter.dns_applying || Adapter.speed_test_running)

    // The header parts and the cleanup tools host; null leaves the slot empty
    // until the part is part of the program.
    property Component back_bar: null
    property Component tool_header_status: null
    property Component network_view_strip: null
    property Component page_header: null
    property Component network_task_indicator: null
    property Component header_busy_indicator: null
    property Component tool_page_toolbar: null
    property Component refresh_button: null
    property Component cleanup_tools_host: null

    component HeaderSlot: Loader {
        id: header_slot
        visible: header_slot.active
    }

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

                    // Left to right; a part that does not exist takes no room.
                    RowLayout {
                        objectName: "header_row"
                        Layout.fillWidth: true
                        spacing: 12

                        HeaderSlot {
                            objectName: "back_bar_slot"
                            active: frame.tool_page_open || frame.network_view_open
                            sourceComponent: frame.back_bar
                        }
                        ColumnLayout {
                            objectName: "header_title_column"
                            spacing: 0
                            RowLayout {
                                objectName: "header_title_line"
                                spacing: 8
                                HeaderSlot {
                                    objectName: "tool_header_status_slot"
                                    active: frame.tool_page_open
                                    sourceComponent: frame.tool_header_status
                                }
                                HeaderSlot {
                                    objectName: "network_view_strip_slot"
                                    active: frame.network_view_open
                                    sourceComponent: frame.network_view_strip
                                }
                            }
                            HeaderSlot {
                                objectName: "page_header_slot"
                                active: !frame.tool_page_open
                                sourceComponent: frame.page_header
                            }
                        }
                        Item {
                            objectName: "header_filler"
                            Layout.fillWidth: true
                        }
                        HeaderSlot {
                            objectName: "network_task_indicator_slot"
                            active: frame.network_task_running
                            sourceComponent: frame.network_task_indicator
                        }
                        HeaderSlot {
                            objectName: "header_busy_indicator_slot"
                            active: Adapter.busy && !frame.network_task_running
                            sourceComponent: frame.header_busy_indicator
                        }
                        HeaderSlot {
                            objectName: "tool_page_toolbar_slot"
                            active: frame.tool_page_open
                                && !(Adapter.cleanup_tool_index === 5 && Adapter.duplicate_scope_shown)
                            sourceComponent: frame.tool_page_toolbar
                        }
                        HeaderSlot {
                            objectName: "refresh_button_slot"
                            active: !frame.tool_page_open && !frame.network_view_open
                            sourceComponent: frame.refresh_button
                        }
                    }

                    // Exists only while no cleanup tool page is open; leaving a
                    // tool page creates it afresh.
                    Loader {
                        objectName: "page_host_slot"
                        active: !frame.tool_page_open
                        visible: active
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: active ? 50 : 0
                        sourceComponent: PageHost {
                            objectName: "page_host"
                        }
                    }

                    Loader {
                        objectName: "cleanup_tools_host_slot"
                        active: frame.tool_page_open
                        visible: active
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        sourceComponent: frame.cleanup_tools_host
                    }
                }
            }
        }
    }
}
