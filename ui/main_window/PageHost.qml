import QtQml
import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"
import "../pages/overview"
import "../widgets"

// The scrollable page area: seven slots, at most one filled (by
// current_page). A page exists only while its slot is shown, so it starts
// afresh each time.
Item {
    id: host

    // The stock scroll view of the page area, as DeferredScrollView's `view`.
    property var scroll_view: undefined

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
    // software, system repair, network, log; a component, or the file of
    // one. The overview is drawn in the window's first frame; every other
    // page is named by its file, which is read the first time it is shown,
    // so the start does not read them all.
    property var pages: [overview_page, "../pages/quick_access/ToolLauncherPage.qml", "../pages/clean_hub/CleanPage.qml",
        "../pages/software/SoftwarePage.qml", "../pages/repair/SystemRepairPage.qml",
        "../pages/network/NetworkToolsPage.qml", "../pages/log/LogPage.qml"]
    // The object names of the pages made from files.
    readonly property list<string> page_names: ["overview_page", "tool_launcher_page", "clean_page", "software_page",
        "system_repair_page", "network_tools_page", "log_page"]

    // The page and network view shown. They follow current_page and
    // network_view_index, but only once the offset of the page that goes has
    // been kept: the slots bind to these, so nothing of the old page (its
    // height, the scroll view pulling the offset back within a shorter
    // content) changes before then.
    property int shown_page: -1
    property int shown_network_view: 0
    // Each page's own scroll offset, by page and, on the network page, by
    // view: a page comes back where it was left, and one not scrolled yet
    // opens at its top, never at the offset of the page before it.
    readonly property string page_key: host.shown_page === 5 ? "5/" + host.shown_network_view : String(host.shown_page)
    property var page_offsets: ({})
    // The offset a page came back with while its content is still too short
    // for it (its rows are still being laid out), -1 once it is reached or
    // the user scrolled.
    property real pending_offset: -1
    property real placed_offset: 0
    property bool placing: false
    // Null until the scroll view is made: the first frame has nothing scrolled.
    readonly property Flickable page_flick: scroll.flickable

    function show_current_page() {
        const flick = host.page_flick;
        if (host.shown_page >= 0)
            host.page_offsets[host.page_key] = host.pending_offset >= 0 ? host.pending_offset : flick ? flick.contentY : 0;
        host.placing = true;
        host.shown_network_view = Adapter.network_view_index;
        host.shown_page = Adapter.current_page;
        host.placing = false;
        const kept = host.page_offsets[host.page_key];
        host.pending_offset = kept === undefined ? 0 : kept;
        host.place_offset();
    }
    function place_offset() {
        const flick = host.page_flick;
        if (host.pending_offset < 0 || !flick)
            return;
        const reachable = Math.min(host.pending_offset, Math.max(0, flick.contentHeight - flick.height));
        host.placed_offset = reachable;
        host.placing = true;
        flick.contentY = reachable;
        host.placing = false;
        if (reachable >= host.pending_offset)
            host.pending_offset = -1;
    }

    Component.onCompleted: host.show_current_page()
    onPage_flickChanged: host.place_offset()
    Connections {
        target: Adapter
        function onCurrent_pageChanged() { host.show_current_page() }
        function onNetwork_view_indexChanged() { host.show_current_page() }
    }
    Connections {
        target: host.page_flick
        function onContentHeightChanged() { host.place_offset() }
        function onHeightChanged() { host.place_offset() }
        // The user scrolled before the page had its height: their offset stands.
        function onContentYChanged() {
            if (!host.placing && host.pending_offset >= 0 && host.page_flick.contentY !== host.placed_offset)
                host.pending_offset = -1;
        }
    }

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

    component PageSlot: ConditionalSlot {
        id: slot
        required property int slot_index
        required property int shown_page
        // The slot's entry of `pages`, and the name a page made from a file goes by.
        required property var page
        required property string page_name
        readonly property bool page_is_file: typeof slot.page === "string"
        objectName: "page_slot_" + slot.slot_index
        part_name: slot.page_is_file ? slot.page_name : ""
        active: slot.shown_page === slot.slot_index && !!slot.page
        sourceComponent: slot.page_is_file ? null : slot.page
        source: slot.page_is_file ? Qt.resolvedUrl(slot.page) : ""
        // Every page spans the content width. A page that does not fill
        // gets its preferred height, or less down to its minimum when the
        // content is shorter: the toolkit's layouts resize only filling
        // items, so the slot fills up to the page's preferred height.
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.maximumHeight: slot.item && slot.item.Layout.fillHeight ? slot.item.Layout.maximumHeight
            : Math.max(slot.Layout.minimumHeight, slot.part_preferred_height)
    }

    DeferredScrollView {
        id: scroll
        objectName: "page_scroll_frame"
        view_name: "page_scroll"
        view: host.scroll_view
        // Dragging the page pans it, besides the wheel and the scroll bar.
        drag_pans: true
        anchors.fill: parent
        contentWidth: host.page_content_width
        contentHeight: host.page_content_height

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
                shown_page: host.shown_page
                page: host.pages[0]
                page_name: host.page_names[0]
            }
            PageSlot {
                id: slot1
                slot_index: 1
                owner: host
                shown_page: host.shown_page
                page: host.pages[1]
                page_name: host.page_names[1]
            }
            PageSlot {
                id: slot2
                slot_index: 2
                owner: host
                shown_page: host.shown_page
                page: host.pages[2]
                page_name: host.page_names[2]
            }
            PageSlot {
                id: slot3
                slot_index: 3
                owner: host
                shown_page: host.shown_page
                page: host.pages[3]
                page_name: host.page_names[3]
            }
            PageSlot {
                id: slot4
                slot_index: 4
                owner: host
                shown_page: host.shown_page
                page: host.pages[4]
                page_name: host.page_names[4]
            }
            PageSlot {
                id: slot5
                slot_index: 5
                owner: host
                shown_page: host.shown_page
                page: host.pages[5]
                page_name: host.page_names[5]
            }
            PageSlot {
                id: slot6
                slot_index: 6
                owner: host
                shown_page: host.shown_page
                page: host.pages[6]
                page_name: host.page_names[6]
            }
        }
    }

    // Asks for the next batch of the software list while the view is near its end.
    Timer {
        objectName: "load_more_timer"
        interval: 200
        repeat: true
        running: host.shown_page === 3 && Adapter.software_has_more && !Adapter.software_loading_more
        onTriggered: {
            const flick = host.page_flick;
            if (flick && flick.height + flick.contentY >= flick.contentHeight - 120)
                Adapter.load_more_software();
        }
    }
}
