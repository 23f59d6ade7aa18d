import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One startup entry: its type tile, name with state tag, command and
// source, "打开位置" and the switch. The row only shows its record and
// reports the clicks with its index; the switch asks for the state wanted.
Item {
    id: row

    property var entry: null
    property int row_index: -1
    // The strip right of the row that its list keeps for the scroll bar: the
    // divider runs on across it to the card's edge.
    property real gutter: 0

    signal open_location(int row)
    signal toggle_enabled(int row, bool enable)

    readonly property bool item_enabled: row.entry !== null && row.entry.enabled === true
    function field(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(row.entry, name);
        // qmllint enable
    }

    implicitHeight: 104
    height: 104

    RowLayout {
        objectName: "startup_row_content"
        x: 0
        y: 0.5
        width: row.width
        height: 103
        spacing: 12

        Item {
            objectName: "startup_tile_cell"
            Layout.leftMargin: 12
            Layout.preferredWidth: 42
            Layout.fillHeight: true

            SizedIcon {
                objectName: "startup_tile"
                y: (103 - 42) / 2
                size: 42
                radius: 12
                icon_size: 20
                icon: row.field("icon")
                tone: row.entry !== null && row.entry.tone !== undefined ? row.entry.tone : 4
            }
        }

        ColumnLayout {
            objectName: "startup_text_column"
            spacing: 2
            Layout.preferredWidth: 0
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Layout.preferredHeight: 32

                Line {
                    objectName: "startup_name"
                    text: row.field("name")
                    font.pixelSize: 14
                    color: Theme.text
                    Layout.preferredWidth: 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: 32
                    verticalAlignment: Text.AlignVCenter
                }
                TagLabel {
                    objectName: "startup_state_tag"
                    text: row.field("state_text")
                    tone: row.item_enabled ? 1 : 4
                    Layout.preferredHeight: 32
                    Layout.minimumHeight: 32
                }
            }
            Line {
                objectName: "startup_command"
                text: row.field("path")
                font.pixelSize: 12
                color: Theme.text_faint
                Layout.fillWidth: true
            }
            Line {
                objectName: "startup_source"
                text: row.field("source")
                font.pixelSize: 12
                color: Theme.text_secondary
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            objectName: "startup_action_column"
            spacing: 8
            Layout.rightMargin: 12
            Layout.preferredWidth: 198
            Layout.alignment: Qt.AlignVCenter

            AppButton {
                objectName: "startup_open_location"
                text: "打开位置"
                icon: "folder"
                Layout.preferredWidth: 198
                Layout.preferredHeight: 32
                onClicked: row.open_location(row.row_index)
            }
            AppButton {
                objectName: "startup_toggle"
                text: row.item_enabled ? "禁用" : "启用"
                icon: row.item_enabled ? "power" : "startup"
                danger: row.item_enabled
                enabled: row.entry !== null && row.entry.can_toggle === true
                Layout.preferredWidth: 198
                Layout.preferredHeight: 32
                onClicked: row.toggle_enabled(row.row_index, !row.item_enabled)
            }
        }
    }

    Rectangle {
        objectName: "startup_row_divider"
        y: 103
        width: row.width + row.gutter
        height: 1
        color: Theme.border
    }

    component Line: AppText {
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
