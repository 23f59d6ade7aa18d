import QtQuick
import Brenvo
import "../../widgets"

// The duplicate finder: the folders to search or what the search found,
// never both. The backend chooses by duplicate_scope_shown; the view that is
// not wanted does not exist, so the one shown again starts afresh (its list
// scrolled to the top).
Item {
    id: page

    // Set by the cleanup tools host; the results view reads its measures.
    property Item host: null

    clip: true

    ConditionalSlot {
        objectName: "duplicate_scope_slot"
        anchors.fill: parent
        active: Adapter.duplicate_scope_shown
        sourceComponent: DuplicateScopeView {
            objectName: "duplicate_scope_view"
        }
    }

    ConditionalSlot {
        id: results_slot
        objectName: "duplicate_results_slot"
        anchors.fill: parent
        active: !Adapter.duplicate_scope_shown
        sourceComponent: DuplicateResultsView {
            objectName: "duplicate_results_view"
        }
    }

    // The host reaches the page only after the page has made its view, so
    // the view follows it through a binding rather than taking it on load.
    Binding {
        target: results_slot.item
        property: "tools_host"
        value: page.host
        when: results_slot.item !== null
    }
}
