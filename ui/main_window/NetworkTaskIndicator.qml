import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The ring of a running network task, drawn for the view that is open: the
// percentage of the diagnosis or the DNS benchmark, a spinner for the tasks
// that report no fraction. A repair colours it red in every view.
ProgressIndicator {
    id: ring

    readonly property int view: Adapter.network_view_index

    color: Adapter.network_repairing ? Theme.danger
        : ring.view === 1 ? Theme.accent
        : ring.view === 3 && Adapter.dns_applying ? Theme.accent
        : ring.view === 4 ? Theme.success
        : Theme.warning
    indeterminate: ring.view === 1 || ring.view === 4 || Adapter.dns_applying
    frame: Adapter.spinner_frame
    progress: ring.view === 2 ? Adapter.diagnosis_progress
        : ring.view === 3 && Adapter.dns_testing ? Adapter.dns_test_progress
        : 0
    Layout.minimumWidth: ring.implicitWidth
    Layout.preferredWidth: ring.implicitWidth
    Layout.maximumWidth: ring.implicitWidth
}
