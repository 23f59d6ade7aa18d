import QtQuick

// A scroll view of the window's first frame (the navigation list, the page
// area). The stock scroll view comes with the controls module, whose plugins,
// types and style the QML loader reads before it hands over anything that
// imports it, and the window's first frame, in which nothing has been
// scrolled yet, would wait for all of that. So the content is drawn in a plain
// clipping item first, and the stock view (AppScrollView) is made around it
// from `view`, which the window gives once its first frame is out and the
// module has been read on the loader's thread: the content moves into it at
// offset 0, where it was. Made on its own (`view` left undefined), it makes
// its stock view at once.
Item {
    id: root

    // The stock view to make: undefined makes AppScrollView at once, null
    // waits for the component the window gives.
    property var view: undefined
    // The object name the stock view goes by.
    property string view_name: ""
    // As the stock view's (AppScrollView): a mouse drag pans the content.
    property bool drag_pans: false
    // As the stock view's: below 0 the single child's implicit size.
    property real contentWidth: -1
    property real contentHeight: -1
    default property alias content: holder.data
    // The stock view once made (a ScrollView, whose type this file does not
    // import), and its Flickable; null until then.
    property var made: null
    readonly property Flickable flickable: root.made ? root.made.contentItem as Flickable : null

    readonly property Item only_child: holder.children.length === 1 ? holder.children[0] : null
    readonly property real content_width: root.contentWidth >= 0 ? root.contentWidth
        : root.only_child ? root.only_child.implicitWidth : 0
    readonly property real content_height: root.contentHeight >= 0 ? root.contentHeight
        : root.only_child ? root.only_child.implicitHeight : 0

    implicitWidth: root.content_width
    implicitHeight: root.content_height
    clip: !root.made

    Item {
        id: holder
        width: root.content_width
        height: root.content_height
    }

    function make_view() {
        if (root.made || root.view === null)
            return;
        const component = root.view === undefined ? Qt.createComponent("AppScrollView.qml") : root.view as Component;
        const view = component.createObject(root, {
            objectName: root.view_name,
            drag_pans: Qt.binding(() => root.drag_pans),
            width: Qt.binding(() => root.width),
            height: Qt.binding(() => root.height),
            contentWidth: Qt.binding(() => root.content_width),
            contentHeight: Qt.binding(() => root.content_height)
        }) as Item;
        if (!view) {
            console.warn("scroll view not made:", component.errorString());
            return;
        }
        holder.parent = (view.contentItem as Flickable).contentItem;
        root.made = view;
    }

    onViewChanged: root.make_view()
    Component.onCompleted: root.make_view()
}
