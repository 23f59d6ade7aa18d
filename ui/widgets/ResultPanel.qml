import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo

// The toolbar card above a result table: an optional header row (rescan,
// title, status tag) and the action row (select all, selection count, bulk
// action). The backend owns the selection: the select-all box always shows
// `all_selected`, also after a click the backend did not follow.
Rectangle {
    id: root

    property bool show_header: true
    property string title: ""
    property string status: ""
    property bool busy: false
    property bool all_selected: false
    property string selection_text: ""
    property string action_text: ""
    property bool action_enabled: false
    property bool delete_mode: false
    signal action_clicked
    signal select_all_toggled(bool checked)
    signal rescan_clicked

    implicitHeight: root.show_header ? 112 : Sizes.control_height + 20
    Layout.minimumHeight: implicitHeight
    Layout.maximumHeight: implicitHeight
    radius: Sizes.panel_radius
    border.width: 1
    border.color: Theme.border
    color: Theme.surface

    ColumnLayout {
        x: Sizes.card_padding
        y: 10
        width: Math.max(root.width - 2 * Sizes.card_padding, 0)
        spacing: 8

        Loader {
            objectName: "header_row"
            Layout.fillWidth: true
            Layout.preferredHeight: Sizes.control_height
            active: root.show_header
            visible: active
            // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
            // ids into a component (the runtime resolves them in this file's context),
            // so its "unqualified" check is off inside those components only.
            // qmllint disable unqualified
            sourceComponent: RowLayout {
                spacing: 12

                AppButton {
                    objectName: "rescan_button"
                    icon: "refresh"
                    text: "重新扫描"
                    enabled: !root.busy
                    onClicked: root.rescan_clicked()
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    AppText {
                        objectName: "title"
                        Layout.preferredWidth: implicitWidth
                        Layout.minimumWidth: 0
                        Layout.preferredHeight: Sizes.control_height
                        text: root.title
                        font.pixelSize: 18
                        color: Theme.text
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    TagLabel {
                        objectName: "status_tag"
                        Layout.alignment: Qt.AlignTop
                        text: root.status
                        tone: 0
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }
            // qmllint enable unqualified
        }

        RowLayout {
            objectName: "action_row"
            Layout.fillWidth: true
            Layout.preferredHeight: Sizes.control_height
            spacing: 10

            QQC.CheckBox {
                id: select_all
                objectName: "select_all"
                Layout.preferredHeight: Sizes.control_height
                text: "全选"
                enabled: !root.busy
                // Its edge is drawn from the window colour: one that shows on a dark card.
                palette.window: StandardPalette.outline_window(Theme.dark)
                checked: root.all_selected
                onToggled: {
                    root.select_all_toggled(!root.all_selected);
                    select_all.checked = Qt.binding(function() { return root.all_selected; });
                }
            }
            AppText {
                objectName: "selection_text"
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 0
                Layout.preferredHeight: Sizes.control_height
                text: root.selection_text
                font.pixelSize: 12
                color: Theme.text_faint
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                Layout.fillWidth: true
            }
            AppButton {
                objectName: "action_button"
                text: root.action_text
                enabled: root.action_enabled
                danger: root.delete_mode
                icon: root.delete_mode ? "trash" : "broom"
                onClicked: root.action_clicked()
            }
        }
    }
}
