import QtQuick
import QtQuick.Controls as QQC

// A scroll view of the window: vertical only, its bar held to the rule of
// AppScrollBar (there while the content is taller than the view). The
// style's own bar is kept: one put in its place leaves the style's behind,
// unattached, among the view's children.
//
// With `drag_pans`, dragging the content with the mouse pans it; the stock
// view follows a drag only for touch. The pan starts once the pointer has
// travelled the drag threshold, so a press and release on a button or row
// inside still clicks it, while a drag that starts on one takes the press
// from it, and it does not click. A press on the scroll bar stays the bar's,
// and a view with nothing to scroll leaves the drag to the view around it.
QQC.ScrollView {
    id: view

    // Off: a mouse drag does what it does in the stock view.
    property bool drag_pans: false

    QQC.ScrollBar.horizontal.policy: QQC.ScrollBar.AlwaysOff
    QQC.ScrollBar.vertical.policy: QQC.ScrollBar.vertical.size < 1.0 ? QQC.ScrollBar.AlwaysOn
                                                                     : QQC.ScrollBar.AlwaysOff

    // Over the whole view beside its flickable, as what the view holds goes
    // into the flickable, whose content moves. It takes no press itself: its
    // handler watches the presses that the items under the pointer take.
    readonly property Item pan_area: Item {
        objectName: "pan_area"
        parent: view
        anchors.fill: parent
        z: -1

        DragHandler {
            id: pan
            objectName: "drag_pan"

            readonly property Flickable flick: view.contentItem as Flickable
            // The content's offset and the pointer's height in the window
            // when the button went down.
            property real start_y: 0
            property real press_y: 0

            // The content follows the pointer from where it was pressed, the
            // threshold's travel included, and stops at either end.
            function follow(scene_y: real) {
                const flick = pan.flick;
                const top = flick.originY;
                const end = top + Math.max(0, flick.contentHeight - flick.height);
                flick.contentY = Math.max(top, Math.min(end, pan.start_y - (scene_y - pan.press_y)));
            }

            target: null
            // Touch keeps the stock view's own flick.
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            acceptedButtons: Qt.LeftButton
            xAxis.enabled: false
            enabled: view.drag_pans && !!pan.flick && pan.flick.contentHeight > pan.flick.height
            // The stock view's flickable, which sees the press too, would take
            // a drag over a child and then be kept from following it by the
            // view: it stays out of the mouse's way from the press to the
            // release (the wheel, which it scrolls, waits meanwhile).
            onGrabChanged: (transition, point) => {
                switch (transition) {
                case PointerDevice.GrabPassive:
                    pan.start_y = pan.flick.contentY;
                    pan.press_y = point.scenePressPosition.y;
                    pan.flick.interactive = false;
                    break;
                case PointerDevice.GrabExclusive:
                    pan.follow(point.scenePosition.y);
                    break;
                case PointerDevice.UngrabExclusive:
                    pan.follow(point.scenePosition.y);
                    pan.flick.interactive = true;
                    break;
                default:
                    pan.flick.interactive = true;
                    break;
                }
            }
            onEnabledChanged: {
                if (!pan.enabled && pan.flick)
                    pan.flick.interactive = true;
            }
            onCentroidChanged: {
                if (pan.active)
                    pan.follow(pan.centroid.scenePosition.y);
            }
        }
    }
}
