import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The offered version's release notes in a scrolling box. The notes are the
// service's text reduced to plain text and are shown as such: nothing in
// them is read as markup. The box takes all the height the dialog can spare,
// never leaving its scroll area under 50 px.
Rectangle {
    id: part
    objectName: "update_changelog"

    readonly property real title_height: title.implicitHeight
    readonly property real content_width: Math.max(0, scroll.width - Sizes.list_gutter)

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: part.title_height + 86
    Layout.preferredHeight: part.title_height + 86
    radius: 16
    color: Theme.surface_alt

    AppText {
        id: title
        objectName: "update_changelog_title"
        x: 14
        y: 14
        width: part.width - 28
        text: "更新日志"
        font.pixelSize: 14
        font.weight: 700
        color: Theme.accent
    }

    AppScrollView {
        id: scroll
        objectName: "update_changelog_scroll"
        x: 14
        y: 14 + part.title_height + 8
        width: part.width - 28
        height: Math.max(0, part.height - part.title_height - 36)
        clip: true
        contentWidth: part.content_width
        contentHeight: Math.max(scroll.height, body.implicitHeight)

        AppText {
            id: body
            objectName: "update_changelog_body"
            width: part.content_width
            text: Adapter.update_log === "" ? "暂无更新日志" : Adapter.update_log
            font.pixelSize: 13
            color: Theme.text_secondary
            wrapMode: Text.Wrap
        }
    }
}
