import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The table card of a result page: the toolbar (the select-all box, the
// selection count, then the page's `buttons` at its right end), the
// headings "选择", "类型", the item's and the last one, each over its column
// of the rows, and under them the rows the page puts in, filling what the
// card leaves. The rounded outline is drawn over all of it.
Rectangle {
    id: card

    property int selected_count: 0
    property bool all_selected: false
    property bool select_all_enabled: true
    property string select_all_text: "全选"
    signal select_all_toggled(bool checked)

    property string item_header: ""
    // The object name of the item's heading.
    property string item_header_name: "header_item_text"
    property string last_header: ""
    property real last_header_width: 168
    property bool last_header_right: true

    // The toolbar's height, the tools host's strip.
    property real strip_height: Sizes.control_height + 16
    // The toolbar's buttons, in order from the spacer to the right end.
    property alias buttons: toolbar_row.data
    default property alias rows: list_area.data

    readonly property real inner_width: Math.max(0, card.width - 2)

    color: Theme.surface
    radius: Sizes.card_radius

    Item {
        objectName: "table_clip"
        anchors.fill: parent
        clip: true

        Item {
            objectName: "toolbar"
            x: 1
            y: 1
            width: card.inner_width
            height: card.strip_height

            RowLayout {
                id: toolbar_row
                objectName: "toolbar_row"
                x: Sizes.row_padding
                y: 8
                width: Math.max(0, parent.width - 2 * Sizes.row_padding)
                height: Math.max(0, parent.height - 16)
                spacing: 10

                SelectAllRow {
                    objectName: "select_all"
                    text: card.select_all_text
                    checked: card.all_selected
                    enabled: card.select_all_enabled
                    onClicked: select_all => card.select_all_toggled(select_all)
                }
                AppText {
                    objectName: "selection_text"
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: 0
                    Layout.preferredHeight: Sizes.control_height
                    text: "已选" + card.selected_count + " 项"
                    font.pixelSize: 12
                    color: Theme.text_faint
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    objectName: "toolbar_spacer"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.preferredHeight: Sizes.control_height
                }
            }
        }
        Rectangle {
            objectName: "toolbar_divider"
            x: 1
            y: 57
            width: card.inner_width
            height: 1
            color: Theme.border
        }
        Rectangle {
            objectName: "header_row"
            x: 1
            y: 58
            width: card.inner_width
            height: 38
            color: Theme.surface_alt

            // The headings span the rows' width, which leaves the list's
            // gutter free, so each stands over its column.
            RowLayout {
                x: Sizes.row_padding
                width: Math.max(0, parent.width - Sizes.list_gutter - 2 * Sizes.row_padding)
                height: 38
                spacing: 12

                HeaderText {
                    objectName: "header_select_text"
                    fixed_width: 28
                    text: "选择"
                }
                HeaderText {
                    objectName: "header_type_text"
                    fixed_width: Sizes.row_tile_size
                    text: "类型"
                }
                HeaderText {
                    objectName: card.item_header_name
                    Layout.fillWidth: true
                    text: card.item_header
                }
                HeaderText {
                    objectName: "header_size_text"
                    fixed_width: card.last_header_width
                    horizontalAlignment: card.last_header_right ? Text.AlignRight : Text.AlignLeft
                    text: card.last_header
                }
            }
        }
        Rectangle {
            objectName: "header_divider"
            x: 1
            y: 96
            width: card.inner_width
            height: 1
            color: Theme.border
        }
        Item {
            id: list_area
            objectName: "list_area"
            x: 1
            y: 97
            width: card.inner_width
            height: Math.max(0, card.height - 98)
        }
    }

    ResultTableFrame {
        objectName: "table_frame"
        width: card.width
        height: card.height
        corner_color: Theme.surface_alt
    }

    // A column heading: a fixed width, or (0) whatever the row leaves it.
    component HeaderText: TableHeaderText {
        property real fixed_width: 0
        Layout.preferredWidth: fixed_width
        Layout.minimumWidth: fixed_width
        Layout.maximumWidth: fixed_width > 0 ? fixed_width : Infinity
    }
}
