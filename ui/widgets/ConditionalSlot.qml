import QtQuick
import QtQuick.Layouts

// The place of a part that exists only while its condition (`active`) holds:
// created when the condition turns true, destroyed when it turns false, so a
// part shown again starts afresh. An absent part (or one not part of the
// program yet) takes no room and no spacing. A layout sees only the slot, not the part inside it, so the slot
// carries the part's own size constraints and fill flags; a part that gives
// none keeps the defaults (preferred size = its implicit size).
Loader {
    id: slot

    // Handed to the part as its `host` when it declares one.
    property Item owner: null
    // The object name the part goes by, given to it once made; a part made
    // from a file (`source`) can be named no other way.
    property string part_name: ""
    // The part's minimum height while it exists, 0 otherwise.
    readonly property real shown_minimum_height: slot.active && slot.item ? slot.Layout.minimumHeight : 0
    // The height the part asks for: its preferred height, else its implicit one.
    readonly property real part_preferred_height: !slot.item ? 0
        : slot.item.Layout.preferredHeight >= 0 ? slot.item.Layout.preferredHeight : slot.implicitHeight

    visible: slot.active && slot.item !== null
    Layout.alignment: Qt.AlignLeft | Qt.AlignTop
    Layout.minimumWidth: slot.item ? slot.item.Layout.minimumWidth : 0
    Layout.preferredWidth: slot.item ? slot.item.Layout.preferredWidth : -1
    Layout.maximumWidth: slot.item ? slot.item.Layout.maximumWidth : Infinity
    Layout.minimumHeight: slot.item ? slot.item.Layout.minimumHeight : 0
    Layout.preferredHeight: slot.item ? slot.item.Layout.preferredHeight : -1
    Layout.maximumHeight: slot.item ? slot.item.Layout.maximumHeight : Infinity
    Layout.fillWidth: slot.item ? slot.item.Layout.fillWidth : false
    Layout.fillHeight: slot.item ? slot.item.Layout.fillHeight : false

    onLoaded: {
        if (slot.item && slot.part_name !== "")
            slot.item.objectName = slot.part_name;
        if (slot.item && ("host" in slot.item))
            slot.item.host = slot.owner;
    }
}
