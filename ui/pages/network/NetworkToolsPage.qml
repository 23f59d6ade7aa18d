import QtQuick
import QtQuick.Layouts
import Brenvo

// The network page: one of its five views at a time, chosen by
// network_view_index. A view exists only while it is selected, so a view
// shown again starts afresh; any other index leaves the page empty.
ColumnLayout {
    id: page

    // Set by the page host; the page needs nothing from it.
    property Item host: null

    // The view of each index, in index order: home, information, diagnosis,
    // DNS optimiser, speed test. A view not part of the program yet stays empty.
    property Component home_view: null
    property Component info_view: null
    property Component diagnosis_view: null
    property Component dns_view: null
    property Component speed_test_view: null

    spacing: 12

    component ViewSlot: Loader {
        id: slot
        required property int view_index
        objectName: "network_view_slot_" + slot.view_index
        active: Adapter.network_view_index === slot.view_index
        visible: slot.active
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignTop
    }

    ViewSlot { view_index: 0; sourceComponent: page.home_view }
    ViewSlot { view_index: 1; sourceComponent: page.info_view }
    ViewSlot { view_index: 2; sourceComponent: page.diagnosis_view }
    ViewSlot { view_index: 3; sourceComponent: page.dns_view }
    ViewSlot { view_index: 4; sourceComponent: page.speed_test_view }
}
