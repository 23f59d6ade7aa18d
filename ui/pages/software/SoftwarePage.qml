import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo
import "../../widgets"

// The installed programs: search, sort key and direction, reload, and the
// list the backend publishes in batches. The page keeps nothing of its own;
// the page host scrolls it and asks for the next batch near its end.
ColumnLayout {
    id: page

    // Set by the page host; the page needs nothing from it.
    property Item host: null

    readonly property int row_count: Adapter.software_rows.count
    readonly property bool loading_footer_shown: Adapter.software_loading_more
    readonly property bool end_footer_shown: !Adapter.software_has_more && page.row_count > 0
    // The list's height: rows, the footers shown and the gaps between them.
    readonly property real list_height: {
        const children = page.row_count + (page.loading_footer_shown ? 1 : 0) + (page.end_footer_shown ? 1 : 0);
        if (children === 0) return 0;
        return 88 * page.row_count + 36 * (children - page.row_count) + 8 * (children - 1);
    }
    // The width the buttons and gaps leave, shared equally by the search
    // field and the chooser as long as neither goes below its minimum.
    readonly property real toolbar_rest: page.width - direction.implicitWidth - reload.implicitWidth - 24
    readonly property real field_width: Math.max(120, Math.min(page.toolbar_rest - 108, page.toolbar_rest / 2))
    readonly property real chooser_width: Math.max(108, page.toolbar_rest - page.field_width)
    readonly property real content_height: 40 + 12 + 32 + 12 + page.list_height

    spacing: 0
    Layout.fillWidth: true
    Layout.minimumHeight: page.content_height
    Layout.preferredHeight: page.content_height
    Layout.maximumHeight: page.content_height

    // The page's content; a press outside the action menu closes the menu
    // through the window's overlay layer.
    Item {
    objectName: "software_body"
    Layout.fillWidth: true
    Layout.preferredHeight: page.content_height

    ColumnLayout {
        objectName: "software_column"
        width: page.width
        spacing: 12

        RowLayout {
            objectName: "software_toolbar"
            spacing: 8
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.maximumHeight: 40

            QQC.TextField {
                id: search
                objectName: "software_search"
                placeholderText: "搜索软件"
                // Its edge is drawn from the window colour: one that shows on a dark page.
                palette.window: StandardPalette.outline_window(Theme.dark)
                text: Adapter.software_search_text
                persistentSelection: true
                selectByMouse: true
                Layout.minimumWidth: 120
                Layout.preferredWidth: page.field_width
                Layout.preferredHeight: 40
                // Any change that the backend's value does not explain is the
                // user's: typing, deleting, and the menu's cut, paste and undo.
                onTextChanged: {
                    if (search.text === Adapter.software_search_text) return;
                    Adapter.software_search_text = search.text;
                    Adapter.search_software();
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (point) => search_menu.popup(search, point.position.x, point.position.y)
                }

                TextFieldMenu {
                    id: search_menu
                    objectName: "software_search_menu"
                    field: search
                }
            }

            QQC.ComboBox {
                objectName: "software_sort"
                model: Adapter.software_sort_options
                textRole: "modelData"
                currentIndex: Adapter.software_sort_key
                Layout.minimumWidth: 108
                Layout.preferredWidth: page.chooser_width
                Layout.preferredHeight: 40
                onActivated: (index) => Adapter.software_sort_key = index
            }

            AppButton {
                id: direction
                objectName: "software_direction"
                text: Adapter.software_sort_order ? "降序" : "升序"
                icon: Adapter.software_sort_order ? "sort-down" : "sort-up"
                Layout.preferredHeight: 40
                onClicked: Adapter.software_sort_order = !Adapter.software_sort_order
            }

            AppButton {
                id: reload
                objectName: "software_reload"
                text: "重新加载"
                icon: "refresh"
                Layout.preferredHeight: 40
                onClicked: Adapter.reload_software()
            }
        }

        RowLayout {
            objectName: "software_info_row"
            spacing: 10
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            Layout.maximumHeight: 32

            TagLabel {
                objectName: "software_summary_tag"
                text: Adapter.software_count_text
                tone: 0
            }
            TagLabel {
                objectName: "software_direction_tag"
                text: Adapter.software_sort_order ? "按倒序" : "按正序"
                tone: 2
            }
            Item {
                Layout.preferredWidth: 0
                Layout.fillWidth: true
            }
            TagLabel {
                objectName: "software_loading_chip"
                visible: Adapter.software_loading_more
                text: "加载中..."
                tone: 4
            }
        }

        ColumnLayout {
            objectName: "software_list"
            spacing: 8
            Layout.fillWidth: true
            Layout.preferredHeight: page.list_height
            Layout.maximumHeight: page.list_height

            Repeater {
                id: rows
                model: Adapter.software_rows
                delegate: SoftwareRow {
                    required property var model
                    required property int index
                    objectName: "software_row_" + index
                    entry: model
                    row_index: index
                    Layout.fillWidth: true
                }
            }

            SoftwareListStatusRow {
                objectName: "software_loading_footer"
                visible: page.loading_footer_shown
                text: "正在加载更多..."
                font_size: 12
                Layout.fillWidth: true
            }

            SoftwareListStatusRow {
                objectName: "software_end_footer"
                visible: page.end_footer_shown
                text: "—— 已显示全部 ——"
                font_size: 11
                Layout.fillWidth: true
            }
        }
    }
}
}
