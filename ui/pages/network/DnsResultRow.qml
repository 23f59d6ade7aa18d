import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One resolver of the benchmark table: icon tile, name (with the "最快" tag
// on the fastest row), both addresses, the detail, the latency with its
// verdict and "应用". A name, address pair or detail cut at its cell shows
// whole under the pointer. Colours follow the entry's state (0 untested, 1
// testing, 2 answered, 3 failed, 5 applied); a click on the enabled button
// raises `apply` with the row's index.
Item {
    id: row

    property var entry: ({})
    property int row_index: -1
    signal apply(int index)
    // The strip right of the row that its list keeps for the scroll bar: the
    // band and the divider run on across it to the card's edge.
    property real gutter: 0

    readonly property int code: row.entry && row.entry.state !== undefined ? row.entry.state : 0
    readonly property bool fastest: row.entry ? row.entry.fastest === true : false
    readonly property bool answered: row.code === 2
    readonly property bool failed: row.code === 3

    function text_of(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(row.entry, name);
        // qmllint enable
    }

    implicitHeight: 92
    height: 92

    Rectangle {
        objectName: "row_band"
        x: 0
        y: 0.5
        width: row.width + row.gutter
        height: 91
        // Clips the cells: the row does not, so that the band can reach past it.
        clip: true
        color: row.fastest ? Theme.success_soft : "transparent"

        RowLayout {
            x: Sizes.row_padding
            width: Math.max(0, row.width - 2 * Sizes.row_padding)
            height: 91
            spacing: 12

            Item {
                objectName: "icon_cell"
                Layout.preferredWidth: 42
                Layout.fillHeight: true
                SizedIcon {
                    objectName: "resolver_tile"
                    y: (parent.height - height) / 2
                    size: 42
                    radius: 12
                    icon_size: 20
                    icon: row.text_of("icon")
                    tone: row.failed ? 3 : row.fastest ? 1 : (row.entry ? row.entry.accent : 4)
                }
            }

            ColumnLayout {
                objectName: "info_cell"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.alignment: Qt.AlignVCenter
                spacing: 4

                RowLayout {
                    objectName: "name_line"
                    Layout.fillWidth: true
                    spacing: 8
                    AppText {
                        objectName: "resolver_name"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        text: row.text_of("name")
                        font.pixelSize: 14
                        color: Theme.text
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        FullTextTip {}
                    }
                    ConditionalSlot {
                        objectName: "fastest_slot"
                        active: row.fastest
                        sourceComponent: DnsFastestBadge {}
                    }
                }
                AppText {
                    objectName: "resolver_addresses"
                    Layout.fillWidth: true
                    text: row.text_of("primary") + " / " + row.text_of("secondary")
                    font.pixelSize: 12
                    color: Theme.text_faint
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    FullTextTip {}
                }
                AppText {
                    objectName: "resolver_detail"
                    Layout.fillWidth: true
                    text: row.text_of("hint")
                    font.pixelSize: 12
                    color: row.failed ? Theme.danger : row.answered ? Theme.success : Theme.text_secondary
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    // A refused or failed probe's reason is often longer than the cell.
                    FullTextTip {}
                }
            }

            ColumnLayout {
                objectName: "result_cell"
                Layout.preferredWidth: 96
                Layout.maximumWidth: 96
                Layout.alignment: Qt.AlignVCenter
                spacing: 5

                AppText {
                    objectName: "resolver_latency"
                    Layout.preferredWidth: 96
                    horizontalAlignment: Text.AlignHCenter
                    text: row.text_of("latency_text")
                    font.pixelSize: 15
                    color: row.answered ? Theme.success : row.failed ? Theme.danger : Theme.text
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppText {
                    objectName: "resolver_status"
                    Layout.preferredWidth: 96
                    horizontalAlignment: Text.AlignHCenter
                    text: row.text_of("status_text")
                    font.pixelSize: 12
                    color: row.answered ? Theme.success : row.failed ? Theme.danger
                        : row.code === 1 ? Theme.warning : Theme.text_faint
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item {
                objectName: "action_cell"
                Layout.preferredWidth: 94
                Layout.fillHeight: true
                AppButton {
                    objectName: "apply_button"
                    x: 0
                    y: (parent.height - height) / 2
                    width: 78
                    height: 34
                    icon: "check"
                    text: "应用"
                    enabled: row.entry ? row.entry.can_apply === true : false
                    onClicked: row.apply(row.row_index)
                }
            }
        }
    }

    Rectangle {
        objectName: "divider"
        x: 0
        y: 91
        width: row.width + row.gutter
        height: 1
        color: Theme.border
    }
}
