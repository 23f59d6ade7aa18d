import QtQuick
import Brenvo
import "../quick_access"

// The system-repair page: the repair catalogue; a card asks to run its
// action, which the confirmation dialog then offers.
ToolCardGrid {
    objectName: "system_repair_grid"
    tiles: Adapter.repair_actions
    onPicked: index => Adapter.request_repair_action(index)
}
