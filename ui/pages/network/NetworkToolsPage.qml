import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The network page: one of its five views at a time, chosen by
// network_view_index. A view exists only while it is selected, so a view
// shown again starts afresh; any other index leaves the page empty.
ColumnLayout {
    id: page

    // Set by the page host, which says which view shows once it has kept
    // the scroll offset of the view that goes. Untyped: the host's file
    // lists this page.
    property var host: null
    readonly property int view_index: page.host && page.host.shown_network_view !== undefined
        ? page.host.shown_network_view : Adapter.network_view_index

    // The view of each index, in index order: home, information, diagnosis,
    // DNS optimiser, speed test. A test may put its own part in a slot.
    property Component home_view: Component { NetworkHomeView {} }
    property Component info_view: Component { NetworkInfoView {} }
    property Component diagnosis_view: Component { NetworkDiagnosisView {} }
    property Component dns_view: Component { DnsOptimizerView {} }
    property Component speed_test_view: Component { SpeedTestView {} }

    // With one view at a time the page's size constraints are that view's; a
    // layout's own minimum is not readable, so the page states it.
    readonly property ConditionalSlot shown_view: view0.active ? view0
        : view1.active ? view1
        : view2.active ? view2
        : view3.active ? view3
        : view4.active ? view4 : null

    spacing: 12
    Layout.minimumWidth: page.shown_view ? page.shown_view.Layout.minimumWidth : 0
    Layout.maximumWidth: page.shown_view ? page.shown_view.Layout.maximumWidth : Infinity
    Layout.minimumHeight: page.shown_view ? page.shown_view.Layout.minimumHeight : 0
    Layout.maximumHeight: page.shown_view ? page.shown_view.Layout.maximumHeight : Infinity
    Layout.fillHeight: page.shown_view !== null && page.shown_view.item !== null
        && page.shown_view.item.Layout.fillHeight

    component ViewSlot: ConditionalSlot {
        id: slot
        required property int view_index
        objectName: "network_view_slot_" + slot.view_index
        // The view spans the page and takes its height within its own bounds.
        Layout.fillWidth: true
        Layout.fillHeight: true
    }

    ViewSlot { id: view0; view_index: 0; active: page.view_index === 0; owner: page; sourceComponent: page.home_view }
    ViewSlot { id: view1; view_index: 1; active: page.view_index === 1; owner: page; sourceComponent: page.info_view }
    ViewSlot { id: view2; view_index: 2; active: page.view_index === 2; owner: page; sourceComponent: page.diagnosis_view }
    ViewSlot { id: view3; view_index: 3; active: page.view_index === 3; owner: page; sourceComponent: page.dns_view }
    ViewSlot { id: view4; view_index: 4; active: page.view_index === 4; owner: page; sourceComponent: page.speed_test_view }
}
