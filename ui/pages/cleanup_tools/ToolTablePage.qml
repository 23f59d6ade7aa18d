import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The page of a cleanup tool with a result table: the scan card and the
// clean card at the top while they run, then the table card with its
// toolbar (select all, selection count, the batch action), the column
// header and the rows. The junk, registry, drive-C and large-file pages are
// this page with their own data: the list, its count and flag, the header
// texts, the action and its callbacks, the row and the cards' settings.
Rectangle {
    id: page

    // Set by the tools host when the page is created.
    // A CleanupToolsHost, left untyped: the host imports this page, and a
    // typed property would make the two files wait on each other.
    property var host: null

    property var rows: null
    property int selected_count: 0
    property bool all_selected: false
    property bool select_all_enabled: true
    signal select_all_toggled(bool checked)

    property string item_header: ""
    property string last_header: ""
    property real last_header_width: 168
    property bool last_header_right: true

    property string action_icon: "broom"
    property string action_text: ""
    property bool action_danger: false
    property bool action_enabled: false
    signal action_clicked

    property color scan_bar_color: Theme.warning
    property bool clean_shows_percent: false

    // The row of one entry; it receives the entry's `model` and `index`.
    property Component row_delegate: result_row
    signal row_toggled(int row, bool checked)

    // The two rows the shared widgets offer, for a page to choose from.
    readonly property Component result_row: Component {
        ResultRow {
            required property var model
            width: ListView.view ? ListView.view.contentWidth : 0
            item: model
            gutter: Sizes.list_gutter
            onToggled: (row, checked) => page.row_toggled(row, checked)
        }
    }
    readonly property Component wide_result_row: Component {
        ResultRowWide {
            required property var model
            width: ListView.view ? ListView.view.contentWidth : 0
            item: model
            gutter: Sizes.list_gutter
            onToggled: (row, checked) => page.row_toggled(row, checked)
        }
    }

    readonly property real area_width: page.host ? page.host.available_width : 0
    readonly property real area_height: page.host ? page.host.available_height : 0
    readonly property real band_height: page.host ? page.host.progress_band_height : 0
    readonly property real table_top: page.host ? page.host.progress_band_reserve : 0
    readonly property real strip_height: page.host ? page.host.strip_height : Sizes.control_height + 16
    readonly property real card_height: Math.max(0, page.area_height - page.table_top)
    readonly property real inner_width: Math.max(0, page.area_width - 2)

    objectName: "tool_table_page"
    color: "transparent"
    clip: true
    Layout.minimumWidth: 0
    Layout.minimumHeight: 0
    Layout.preferredWidth: 0
    Layout.preferredHeight: 0
    Layout.fillWidth: true
    Layout.fillHeight: true

    Loader {
        objectName: "scan_overlay_slot"
        width: page.area_width
        height: page.band_height
        active: Adapter.scan_running
        // The linter cannot follow this file's ids into a component.
        // qmllint disable unqualified
        sourceComponent: ScanProgressOverlay {
            fill_color: page.scan_bar_color
        }
        // qmllint enable unqualified
    }
    Loader {
        objectName: "clean_section_slot"
        width: page.area_width
        height: page.band_height
        active: Adapter.clean_running
        // qmllint disable unqualified
        sourceComponent: CleanProgressSection {
            show_percent: page.clean_shows_percent
        }
        // qmllint enable unqualified
    }

    Rectangle {
        id: table_card
        objectName: "table_card"
        y: page.table_top
        width: page.area_width
        height: page.card_height
        color: Theme.surface
        radius: Sizes.card_radius

        Item {
            objectName: "table_clip"
            width: table_card.width
            height: table_card.height
            clip: true

            Item {
                objectName: "toolbar"
                x: 1
                y: 1
                width: page.inner_width
                height: page.strip_height

                RowLayout {
                    x: Sizes.row_padding
                    y: 8
                    width: Math.max(0, parent.width - 2 * Sizes.row_padding)
                    height: Math.max(0, parent.height - 16)
                    spacing: 10

                    SelectAllRow {
                        objectName: "select_all"
                        checked: page.all_selected
                        enabled: page.select_all_enabled
                        onClicked: select_all => page.select_all_toggled(select_all)
                    }
                    AppText {
                        objectName: "selection_text"
                        Layout.preferredWidth: implicitWidth
                        Layout.minimumWidth: 0
                        Layout.preferredHeight: Sizes.control_height
                        text: "已选" + page.selected_count + " 项"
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
                    AppButton {
                        objectName: "action_button"
                        icon: page.action_icon
                        text: page.action_text
                        danger: page.action_danger
                        enabled: page.action_enabled
                        onClicked: page.action_clicked()
                    }
                }
            }
            Rectangle {
                objectName: "toolbar_divider"
                x: 1
                y: 57
                width: page.inner_width
                height: 1
                color: Theme.border
            }
            Rectangle {
                objectName: "header_row"
                x: 1
                y: 58
                width: page.inner_width
                height: 38
                color: Theme.surface_alt

                // The headings span the rows' width, which leaves the list's
                // gutter free, so each stands over its column.
                RowLayout {
                    x: Sizes.row_padding
                    width: Math.max(0, Math.min(parent.width, result_list.contentWidth) - 2 * Sizes.row_padding)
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
                        objectName: "header_item_text"
                        Layout.fillWidth: true
                        text: page.item_header
                    }
                    HeaderText {
                        objectName: "header_size_text"
                        fixed_width: page.last_header_width
                        horizontalAlignment: page.last_header_right ? Text.AlignRight : Text.AlignLeft
                        text: page.last_header
                    }
                }
            }
            Rectangle {
                objectName: "header_divider"
                x: 1
                y: 96
                width: page.inner_width
                height: 1
                color: Theme.border
            }
            ResultRowList {
                id: result_list
                x: 1
                y: 97
                width: page.inner_width
                height: Math.max(0, page.card_height - 98)
                model: page.rows
                delegate: page.row_delegate
            }
        }

        ResultTableFrame {
            objectName: "table_frame"
            width: table_card.width
            height: table_card.height
            corner_color: Theme.surface_alt
        }
    }

    // A column heading: a fixed width, or (0) whatever the row leaves it.
    component HeaderText: AppText {
        property real fixed_width: 0
        Layout.preferredWidth: fixed_width
        Layout.minimumWidth: fixed_width
        Layout.maximumWidth: fixed_width > 0 ? fixed_width : Infinity
        Layout.preferredHeight: 38
        font.pixelSize: 12
        color: Theme.text_faint
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
