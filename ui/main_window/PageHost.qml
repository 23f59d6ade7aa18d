import QtQml
import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo
import "../pages/network"

// The scrollable page area: seven slots, at most one filled (by
// current_page). A page exists only while its slot is shown, so it starts
// afresh each time. Slots whose page is not part of the program yet stay
// empty.
Item {
    id: host

    readonly property real page_content_width: Math.max(0, scroll.width - Sizes.list_gutter)
    readonly property real page_host_height: host.height
    // The page of each slot, in slot order: overview, quick access, clean,
    // software, system repair, network, log.
    property list<Component> pages: [null, null, null, null, null, network_tools_page, null]

    Component {
        id: network_tools_page
        NetworkToolsPage {
            objectName: "network_tools_page"
        }
    }

    component PageSlot: Loader {
        id: slot
        required property int index
        property Component page: null
        property Item owner: null
        objectName: "page_slot_" + slot.index
        active: Adapter.current_page === slot.index && slot.page !== null
        visible: slot.active
        sourceComponent: slot.page
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        onLoaded: if (slot.item && ("host" in slot.item)) slot.item.host = slot.owner
    }

    QQC.ScrollView {
        id: scroll
        objectName: "page_scroll"
        anchors.fill: parent
        contentWidth: host.page_content_width
        contentHeight: Math.max(scroll.height, content.implicitHeight)
        QQC.ScrollBar.horizontal.policy: QQC.ScrollBar.AlwaysOff
        QQC.ScrollBar.vertical.policy: QQC.ScrollBar.AsNeeded

        ColumnLayout {
            id: content
            width: host.page_content_width
            spacing: 10

            // Seven slots written out: a Repeater's delegate could not see `host`.
            PageSlot { index: 0; page: host.pages[0]; owner: host }
            PageSlot { index: 1; page: host.pages[1]; owner: host }
            PageSlot { index: 2; page: host.pages[2]; owner: host }
            PageSlot { index: 3; page: host.pages[3]; owner: host }
            PageSlot { index: 4; page: host.pages[4]; owner: host }
            PageSlot { index: 5; page: host.pages[5]; owner: host }
            PageSlot { index: 6; page: host.pages[6]; owner: host }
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
