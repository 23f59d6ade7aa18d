import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One diagnosis item: status mark, icon tile, name with description and
// detail, the result tag and the item's repair button. The row shows its
// entry as the backend wrote it; a click on the enabled button raises
// `repair` with the row's index, and the look changes only with the entry.
Item {
    id: row

    property var entry: ({})
    property int row_index: -1
    // The window's spinner step, for the turning mark.
    property int frame: 0
    signal repair(int index)
    // The strip right of the row that its list keeps for the scroll bar: the
    // band and the divider run on across it to the card's edge.
    property real gutter: 0

    readonly property int code: row.entry && row.entry.state !== undefined ? row.entry.state : 0
    readonly property bool normal: row.code === 2 || row.code === 5
    readonly property bool abnormal: row.code === 3
    readonly property bool busy: row.code === 1 || row.code === 4

    function text_of(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(row.entry, name);
        // qmllint enable
    }

    implicitHeight: 96
    height: 96
    Layout.fillWidth: true
    Layout.minimumHeight: 96
    Layout.maximumHeight: 96

    Rectangle {
        objectName: "row_background"
        x: 0
        y: 0.5
        width: row.width + row.gutter
        height: 95
        color: row.abnormal ? Theme.danger_soft : row.normal ? Theme.success_soft : "transparent"

        RowLayout {
            x: Sizes.row_padding
            width: Math.max(0, row.width - 2 * Sizes.row_padding)
            height: 95
            spacing: 12

            Item {
                objectName: "status_cell"
                Layout.preferredWidth: 34
                Layout.fillHeight: true
                StatusMark {
                    objectName: "status_mark"
                    x: 0
                    y: (parent.height - height) / 2
                    state: row.code
                    step: row.frame
                }
            }

            Item {
                objectName: "icon_cell"
                Layout.preferredWidth: 42
                Layout.fillHeight: true
                SizedIcon {
                    objectName: "item_tile"
                    y: (parent.height - height) / 2
                    size: 42
                    radius: 12
                    icon_size: 20
                    icon: row.text_of("icon")
                    tone: row.abnormal ? 3 : row.normal ? 1 : (row.entry ? row.entry.level : 4)
                }
            }

            ColumnLayout {
                objectName: "text_cell"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    AppText {
                        objectName: "item_name"
                        Layout.fillWidth: true
                        text: row.text_of("name")
                        font.pixelSize: 14
                        color: Theme.text
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                AppText {
                    objectName: "item_description"
                    Layout.fillWidth: true
                    text: row.text_of("description")
                    font.pixelSize: 12
                    color: Theme.text_faint
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppText {
                    objectName: "item_detail"
                    Layout.fillWidth: true
                    text: row.text_of("detail")
                    font.pixelSize: 12
                    color: row.abnormal ? Theme.danger : row.normal ? Theme.success : Theme.text_secondary
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item {
                objectName: "result_cell"
                Layout.preferredWidth: 86
                Layout.fillHeight: true
                TagLabel {
                    objectName: "result_tag"
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2
                    text: row.text_of("status_text")
                    tone: row.abnormal ? 3 : row.normal ? 1 : row.busy ? 2 : 4
                }
            }

            Item {
                objectName: "action_cell"
                Layout.preferredWidth: 116
                Layout.fillHeight: true
                AppButton {
                    objectName: "repair_button"
                    y: (parent.height - height) / 2
                    width: 116
                    height: 34
                    icon: "wrench"
                    text: row.code === 4 ? "修复中..." : row.text_of("repair_label")
                    danger: row.abnormal
                    enabled: row.entry ? row.entry.can_repair === true : false
                    onClicked: row.repair(row.row_index)
                }
            }
        }
    }

    Rectangle {
        objectName: "divider"
        x: 0
        y: 95
        width: row.width + row.gutter
        height: 1
        color: Theme.border
    }
}
