import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The sidebar's content: logo header, separator and the navigation list.
Item {
    id: root

    // The stock scroll view of the list, as DeferredScrollView's `view`.
    property var scroll_view: undefined

    ColumnLayout {
        x: 18
        y: 18
        width: 196
        height: Math.max(0, root.height - 36)
        spacing: 16

        RowLayout {
            objectName: "nav_header"
            Layout.fillWidth: true
            spacing: 12

            AppLogo {
                size: 42
                Layout.preferredWidth: 42
                Layout.preferredHeight: 42
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop

                Text {
                    objectName: "nav_title"
                    text: "Brenvo"
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    color: Theme.text
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "nav_subtitle"
                    text: "系统优化与网络修复"
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.text_faint
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Rectangle {
            objectName: "nav_separator"
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.border
        }

        DeferredScrollView {
            id: scroll
            objectName: "nav_scroll_frame"
            view_name: "nav_scroll"
            view: root.scroll_view
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 50
            contentWidth: 192

            Column {
                objectName: "nav_list"
                width: 192
                spacing: 8

                Repeater {
                    model: Adapter.nav_items
                    NavRow {
                        width: 192
                        height: Sizes.nav_row_height
                    }
                }
            }
        }
    }
}
