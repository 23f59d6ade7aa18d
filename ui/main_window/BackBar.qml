import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// Leaves a cleanup tool page for the clean hub, or a network view for the
// network home view. The backend decides; the bar goes when its page does.
IconButton {
    id: back

    icon: "back"
    Layout.minimumWidth: back.size
    Layout.preferredWidth: back.size
    Layout.maximumWidth: back.size
    onClicked: {
        if (Adapter.current_page === 2)
            Adapter.back_to_clean_home();
        else
            Adapter.back_to_network_home();
    }
}
