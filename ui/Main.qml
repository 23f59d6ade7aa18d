import QtQuick
import Brenvo
import "main_window"

// The program's one top-level window. It draws its own frame; moving,
// minimising, maximising and closing are the backend's, through callbacks.
Window {
    id: window

    // Derived values pages read.
    readonly property bool wide_layout: window.width >= 1500 && window.height >= 820
    readonly property point main_panel_origin: frame.main_panel_origin

    width: 1000
    height: 700
    minimumWidth: 900
    minimumHeight: 660
    visible: true
    title: "Brenvo"
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.window_background

    // The stock widgets (fields, choosers, scroll bars) follow the theme.
    Component.onCompleted: StandardPalette.fix(window)
    Connections {
        target: Theme
        function onDarkChanged() { StandardPalette.fix(window) }
    }

    WindowFrame {
        id: frame
        objectName: "window_frame"
        anchors.fill: parent
    }

    // Menus, dialogs and their scrims, above the whole frame (title bar
    // included) so a modal dialog's scrim takes every click on the content.
    OverlayLayers {
        objectName: "overlay_layers"
        anchors.fill: parent
    }

    // Above the frame so the outer 6 px resize before anything under them acts.
    ResizeBorder {
        objectName: "resize_border"
        anchors.fill: parent
        target_window: window
        thickness: Adapter.window_maximized ? 0 : 6
    }
}
