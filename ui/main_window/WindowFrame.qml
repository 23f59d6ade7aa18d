import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The window's own frame: rounded outer surface, title bar, and the body with
// the sidebar and the main panel.
Item {
    id: frame

    readonly property int body_margin: Adapter.window_maximized ? 8 : 12
    readonly property int sidebar_width: 232
    readonly property int body_spacing: 14
    // Top-left corner of the main panel in window coordinates; the software
    // action menu places itself from it.
    readonly property point main_panel_origin: Qt.point(frame.body_margin + frame.sidebar_width + frame.body_spacing,
                                                        Sizes.title_bar_height + frame.body_margin)
    readonly property bool tool_page_open: Adapter.current_page === 2 && Adapter.cleanup_tool_index !== 0
    readonly property bool network_view_open: Adapter.current_page === 5 && Adapter.network_view_index !== 0
    readonly property bool network_task_running: frame.network_view_open
        && (Adapter.network_info_loading || Adapter.network_diagnosing || Adapter.network_repairing
            || Adapter.dns_testing || Adapter.dns_applying || Adapter.speed_test_running)

    // The header parts the first frame shows; null leaves the slot empty.
    property Component header_title: HeaderTitle { objectName: "header_title" }
    property Component page_header: PageHeader { objectName: "page_header" }
    property Component refresh_button: RefreshButton { objectName: "refresh_button" }
    // The other header parts, each the file of one, read the first time its
    // condition holds (none is part of the window's first frame); a component
    // given in place of one is made instead, and null leaves the slot empty.
    property var back_bar: "BackBar.qml"
    property var tool_header_status: "ToolHeaderStatus.qml"
    property var network_view_strip: "NetworkViewStrip.qml"
    property var network_task_indicator: "NetworkTaskIndicator.qml"
    property var header_busy_indicator: "HeaderBusyIndicator.qml"
    property var tool_page_toolbar: "ToolPageToolbar.qml"

    // The stock scroll view of the navigation list and the page area; null
    // until the window gives it, just after its first frame (DeferredScrollView).
    property var scroll_view: null

    // The slot of one of those parts; one made from its file goes by `file_part_name`.
    component HeaderSlot: ConditionalSlot {
        id: header_slot
        required property var part
        required property string file_part_name
        readonly property bool part_is_file: typeof header_slot.part === "string"
        part_name: header_slot.part_is_file ? header_slot.file_part_name : ""
        sourceComponent: header_slot.part_is_file ? null : header_slot.part
        source: header_slot.part_is_file ? Qt.resolvedUrl(header_slot.part) : ""
    }

    Rectangle {
        id: surface
        objectName: "outer_surface"
        anchors.fill: parent
        color: Theme.window_background
        radius: Adapter.window_maximized ? 0 : 14
        clip: true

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
                width: frame.sidebar_width
                height: Math.max(0, body.height - 2 * frame.body_margin)
                color: Theme.panel
                border.width: 1
                border.color: Theme.border
                radius: Adapter.window_maximized ? 0 : Sizes.card_radius
                clip: true

                NavigationPanel {
                    objectName: "navigation_panel"
                    anchors.fill: parent
                    scroll_view: frame.scroll_view
                }

                RoundedEdge {
                    objectName: "sidebar_edge"
                    anchors.fill: parent
                    corner_radius: sidebar.radius
                    outside_color: Theme.window_background
                    border_color: Theme.border
                    border_width: 1
                }
            }

            Rectangle {
                id: main_panel
                objectName: "main_panel"
                x: frame.main_panel_origin.x
                y: frame.body_margin
                width: Math.max(0, frame.width - frame.main_panel_origin.x - frame.body_margin)
                height: sidebar.height
                color: Theme.surface_alt
                border.width: 1
                border.color: Theme.border
                radius: Adapter.window_maximized ? 0 : Sizes.card_radius
                clip: true

                // A click that no header or page item takes.
                MouseArea {
                    objectName: "main_panel_background"
                    anchors.fill: parent
                    // The program menu closes on any press outside it (overlay layers).
                    onClicked: Adapter.help_menu_open = false
                }

                ColumnLayout {
                    objectName: "main_panel_column"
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
                            part: frame.back_bar
                            file_part_name: "back_bar"
                        }
                        ColumnLayout {
                            objectName: "header_title_column"
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                            RowLayout {
                                objectName: "header_title_line"
                                spacing: 10
                                Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                                ConditionalSlot {
                                    objectName: "header_title_slot"
                                    active: true
                                    sourceComponent: frame.header_title
                                }
                                HeaderSlot {
                                    objectName: "tool_header_status_slot"
                                    active: frame.tool_page_open
                                    part: frame.tool_header_status
                                    file_part_name: "tool_header_status"
                                }
                                HeaderSlot {
                                    objectName: "network_view_strip_slot"
                                    active: frame.network_view_open
                                    part: frame.network_view_strip
                                    file_part_name: "network_view_strip"
                                }
                            }
                            ConditionalSlot {
                                objectName: "page_header_slot"
                                active: !frame.tool_page_open
                                sourceComponent: frame.page_header
                            }
                        }
                        Item {
                            objectName: "header_filler"
                            Layout.preferredWidth: 0
                            Layout.fillWidth: true
                        }
                        HeaderSlot {
                            objectName: "network_task_indicator_slot"
                            active: frame.network_task_running
                            part: frame.network_task_indicator
                            file_part_name: "network_task_indicator"
                        }
                        HeaderSlot {
                            objectName: "header_busy_indicator_slot"
                            active: Adapter.busy && !frame.network_task_running
                            part: frame.header_busy_indicator
                            file_part_name: "header_busy_indicator"
                        }
                        HeaderSlot {
                            objectName: "tool_page_toolbar_slot"
                            active: frame.tool_page_open
                                && !(Adapter.cleanup_tool_index === 5 && Adapter.duplicate_scope_shown)
                            part: frame.tool_page_toolbar
                            file_part_name: "tool_page_toolbar"
                        }
                        ConditionalSlot {
                            objectName: "refresh_button_slot"
                            active: !frame.tool_page_open && !frame.network_view_open
                            sourceComponent: frame.refresh_button
                        }
                    }

                    // The page area: the page host, or while a cleanup tool
                    // page is open the cleanup tools host. Each is created
                    // afresh when it shows again.
                    ConditionalSlot {
                        objectName: "page_host_slot"
                        active: !frame.tool_page_open
                        sourceComponent: PageHost {
                            objectName: "page_host"
                            // The linter of this toolkit version takes the
                            // frame's id, which the component's context holds,
                            // for an unqualified name.
                            // qmllint disable unqualified
                            scroll_view: frame.scroll_view
                            // qmllint enable unqualified
                        }
                    }

                    // Read from its file when a tool page first opens: the
                    // tool pages are no part of the window's first frame.
                    ConditionalSlot {
                        objectName: "cleanup_tools_host_slot"
                        active: frame.tool_page_open
                        source: Qt.resolvedUrl("CleanupToolsHost.qml")
                        part_name: "cleanup_tools_host"
                    }
                }

                RoundedEdge {
                    objectName: "main_panel_edge"
                    anchors.fill: parent
                    corner_radius: main_panel.radius
                    outside_color: Theme.window_background
                    border_color: Theme.border
                    border_width: 1
                }
            }
        }

        // The title bar is square; the window's corners are not.
        RoundedEdge {
            objectName: "outer_edge"
            anchors.fill: parent
            corner_radius: surface.radius
            outside_color: Theme.window_background
        }
    }
}
