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
    // included) so a modal dialog's scrim takes every click on the content;
    // above them the resize border, so the outer 6 px resize before anything
    // under them acts. Neither draws anything at the start (every flag is
    // false, no band is painted), so both are read and made only once the
    // first frame has been handed over, in a later turn of the loop: the first
    // frame waits for nothing of theirs. A flag set before then opens its
    // layer as soon as the layers exist. The frame's scroll views get their
    // stock view then too, once its module has been read on the loader's
    // thread; `late_parts_made` holds once all of it exists.
    property bool late_parts_made: false
    property bool late_parts_started: false

    Connections {
        target: window
        enabled: !window.late_parts_started
        // The linter of this toolkit version takes the toolkit's own
        // callLater for a property that may not be a method.
        // qmllint disable type
        function onFrameSwapped() { Qt.callLater(window.make_late_parts) }
        // qmllint enable type
    }

    function make_late_parts() {
        if (window.late_parts_started)
            return;
        window.late_parts_started = true;
        const overlays = Qt.createComponent("main_window/OverlayLayers.qml")
            .createObject(window.contentItem, { objectName: "overlay_layers" }) as Item;
        overlays.anchors.fill = window.contentItem;
        const border = Qt.createComponent("main_window/ResizeBorder.qml").createObject(window.contentItem, {
            objectName: "resize_border",
            target_window: window,
            thickness: Qt.binding(() => Adapter.window_maximized ? 0 : 6)
        }) as Item;
        border.anchors.fill = window.contentItem;
        window.stock_scroll_view = Qt.createComponent("widgets/AppScrollView.qml", Component.Asynchronous);
        window.give_scroll_view();
    }

    // The frame's stock scroll view, read on the loader's thread after the
    // first frame; the frame's scroll views are made from it once it is ready.
    property Component stock_scroll_view: null
    Connections {
        target: window.stock_scroll_view
        function onStatusChanged() { window.give_scroll_view() }
    }
    function give_scroll_view() {
        if (!window.stock_scroll_view || window.stock_scroll_view.status === Component.Loading)
            return;
        frame.scroll_view = window.stock_scroll_view;
        window.late_parts_made = true;
    }
}
