import QtQuick

// Holds the keyboard while a modal layer is open: it takes the focus when
// the layer is created and swallows every key (shortcuts included), so no
// field beneath the layer receives typing.
Item {
    id: sink

    focus: true
    Keys.onShortcutOverride: (event) => event.accepted = true
    Keys.onPressed: (event) => event.accepted = true
    Keys.onReleased: (event) => event.accepted = true
    Component.onCompleted: sink.forceActiveFocus()
}
