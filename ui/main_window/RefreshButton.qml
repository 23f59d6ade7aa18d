import QtQuick
import Brenvo
import "../widgets"

// Reads the system status again now, without waiting for the next poll.
AppButton {
    text: "刷新"
    icon: "refresh"
    onClicked: Adapter.refresh_system_status()
}
