import QtQml
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo
import "../pages/network"
import "../pages/overview"
import "../pages/quick_access"
import "../pages/clean"
import "../pages/repair"
import "../pages/log"
import "../pages/software"

// The scrollable page area: seven slots, at most one filled (by
// current_page). A page exists only while its slot is shown, so it starts
// afresh each time.
Item {
    id: host

    // From the host's own size, not the scroll view's: a scroll view without
    // its final size takes its implicit size, which is the content size, and
    // the content would then be measured from itself.
    readonly property real page_content_width: Math.max(0, host.width - Sizes.list_gutter)
    readonly property real page_host_height: host.height
    // The shown page's minimum height: the content is never shorter, so the
    // host scrolls exactly when that minimum exceeds the visible height.
    readonly property real page_minimum_height: slot0.shown_minimum_height + slot1.shown_minimum_height
        + slot2.shown_minimum_height + slot3.shown_minimum_height + slot4.shown_minimum_height
        + slot5.shown_minimum_height + slot6.shown_minimum_height
    readonly property real page_content_height: Math.max(host.height, host.page_minimum_height)
    // The page of each slot, in slot order: overview, quick access, clean,
    // software, system repair, network, log.
    property list<Component> pages: [overview_page, tool_launcher_page, clean_page, software_page, system_repair_page, network_tools_page, log_page]

    Layout.minimumWidth: 50
    Layout.minimumHeight: 50
    Layout.preferredWidth: 0
    Layout.preferredHeight: 0
    Layout.fillWidth: true
    Layout.fillHeight: true

    Component {
        id: overview_page
        OverviewPage {
            objectName: "overview_page"
        }
    }
    Component {
        id: tool_launcher_page
        ToolLauncherPage {
            objectName: "tool_launcher_page"
        }
    }
    Component {
        id: clean_page
        CleanPage {
            objectName: "clean_page"
        }
    }
    Component {
        id: system_repair_page
        SystemRepairPage {
            objectName: "system_repair_page"
        }
    }
    Component {
        id: log_page
        LogPage {
            objectName: "log_page"
        }
    }
    Component {
        id: software_page
        SoftwarePage {
            objectName: "software_page"
        }
    }
    Component {
        id: network_tools_page
        NetworkToolsPage {
            objectName: "network_tools_page"
        }
    }

    component PageSlot: ConditionalSlot {
        id: slot
        required property int slot_index
        objectName: "page_slot_" + slot.slot_index
        // Every page spans the content width. A page that does not fill
        // gets its preferred height, or less down to its minimum when the
        // content is shorter: the toolkit's layouts resize only filling
        // items, so the slot fills up to the page's preferred height.
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.maximumHeight: slot.item && slot.item.Layout.fillHeight ? slot.item.Layout.maximumHeight
            : Math.max(slot.Layout.minimumHeight, slot.part_preferred_height)
    }

    QQC.ScrollView {
        id: scroll
        objectName: "page_scroll"
        anchors.fill: parent
        contentWidth: host.page_content_width
        contentHeight: host.page_content_height
        QQC.ScrollBar.horizontal.policy: QQC.ScrollBar.AlwaysOff
        QQC.ScrollBar.vertical.policy: QQC.ScrollBar.AsNeeded

        ColumnLayout {
            id: content
            objectName: "page_content"
            width: host.page_content_width
            height: host.page_content_height
            spacing: 10

            PageSlot {
                id: slot0
                slot_index: 0
                owner: host
                active: Adapter.current_page === 0 && host.pages[0] !== null
                sourceComponent: host.pages[0]
            }
            PageSlot {
                id: slot1
                slot_index: 1
                owner: host
                active: Adapter.current_page === 1 && host.pages[1] !== null
                sourceComponent: host.pages[1]
            }
            PageSlot {
                id: slot2
                slot_index: 2
                owner: host
                active: Adapter.current_page === 2 && host.pages[2] !== null
                sourceComponent: host.pages[2]
            }
            PageSlot {
                id: slot3
                slot_index: 3
                owner: host
                active: Adapter.current_page === 3 && host.pages[3] !== null
                sourceComponent: host.pages[3]
            }
            PageSlot {
                id: slot4
                slot_index: 4
                owner: host
                active: Adapter.current_page === 4 && host.pages[4] !== null
                sourceComponent: host.pages[4]
            }
            PageSlot {
                id: slot5
                slot_index: 5
                owner: host
                active: Adapter.current_page === 5 && host.pages[5] !== null
                sourceComponent: host.pages[5]
            }
            PageSlot {
                id: slot6
                slot_index: 6
                owner: host
                active: Adapter.current_page === 6 && host.pages[6] !== null
                sourceComponent: host.pages[6]
            }
        }
    }

    // Asks for the next batch of the software list while the view is near its end.
    Timer {
        objectName: "load_more_timer"
        interval: 200
        repeat: true
        running: Adapter.current_page === 3 && Adapter.software_has_more && !Adapter.software_loading_more
        onTriggered: {
            const flick = scroll.contentItem;
            if (flick.height + flick.contentY >= flick.contentHeight - 120)
                Adapter.load_more_software();
        }
    }
}
