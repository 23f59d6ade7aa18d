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

    ResultTableCard {
        objectName: "table_card"
        y: page.table_top
        width: page.area_width
        height: page.card_height
        strip_height: page.strip_height
        selected_count: page.selected_count
        all_selected: page.all_selected
        select_all_enabled: page.select_all_enabled
        item_header: page.item_header
        last_header: page.last_header
        last_header_width: page.last_header_width
        last_header_right: page.last_header_right
        buttons: AppButton {
            objectName: "action_button"
            icon: page.action_icon
            text: page.action_text
            danger: page.action_danger
            enabled: page.action_enabled
            onClicked: page.action_clicked()
        }
        onSelect_all_toggled: checked => page.select_all_toggled(checked)

        ResultRowList {
            anchors.fill: parent
            model: page.rows
            delegate: page.row_delegate
        }
    }
}
