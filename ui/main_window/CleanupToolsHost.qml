import QtQuick
import QtQuick.Layouts
import Brenvo
import "../pages/cleanup_tools"
import "../pages/duplicates"
import "../pages/startup"
import "../widgets"

// The area that shows one cleanup tool page instead of the page host, by
// cleanup_tool_index (1 junk, 2 registry, 3 drive C, 4 large files,
// 5 duplicate files, 6 startup items). It does not scroll: each tool page
// arranges its own lists, sized by the measures below.
Rectangle {
    id: host

    readonly property real available_height: host.height
    // A control's height plus 16: the tool pages' strips.
    readonly property real strip_height: Sizes.control_height + 16
    // Room kept above a tool page's content while its progress band shows.
    readonly property real progress_band_reserve: Adapter.scan_running || Adapter.clean_running
        ? host.progress_band_height + 12 : 0
    // The band of the running task; a scan takes precedence over a clean.
    readonly property real progress_band_height: Adapter.scan_running ? 88 : Adapter.clean_running ? 76 : 0
    readonly property real available_width: host.width

    // The page of each tool, in index order.
    property list<Component> pages: [
        junk_clean_page,
        registry_clean_page,
        cdrive_slim_page,
        large_file_page,
        duplicate_page,
        startup_items_page
    ]

    Component { id: junk_clean_page; JunkCleanPage {} }
    Component { id: registry_clean_page; RegistryCleanPage {} }
    Component { id: cdrive_slim_page; CDriveSlimPage {} }
    Component { id: large_file_page; LargeFilePage {} }

    color: "transparent"
    Layout.minimumWidth: 0
    Layout.minimumHeight: 0
    Layout.preferredWidth: 0
    Layout.preferredHeight: 0
    Layout.maximumHeight: 100000
    Layout.fillWidth: true
    Layout.fillHeight: true

    Component {
        id: duplicate_page
        DuplicateFilePage {}
    }
    Component {
        id: startup_items_page
        StartupItemsPage {
            objectName: "startup_items_page"
        }
    }


    component ToolSlot: ConditionalSlot {
        id: slot
        required property int tool_index
        objectName: "tool_slot_" + slot.tool_index
        active: Adapter.cleanup_tool_index === slot.tool_index
        anchors.fill: parent
    }

    // Whatever a tool page draws outside the host is cut off.
    Rectangle {
        id: clip_area
        objectName: "tool_clip"
        width: host.width
        height: host.height
        color: "transparent"
        clip: true

        ToolSlot { tool_index: 1; owner: host; sourceComponent: host.pages[0] }
        ToolSlot { tool_index: 2; owner: host; sourceComponent: host.pages[1] }
        ToolSlot { tool_index: 3; owner: host; sourceComponent: host.pages[2] }
        ToolSlot { tool_index: 4; owner: host; sourceComponent: host.pages[3] }
        ToolSlot { tool_index: 5; owner: host; sourceComponent: host.pages[4] }
        ToolSlot { tool_index: 6; owner: host; sourceComponent: host.pages[5] }
    }
}
