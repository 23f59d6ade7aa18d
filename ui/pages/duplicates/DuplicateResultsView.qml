import QtQuick
import Brenvo
import "../../widgets"
import "../cleanup_tools"

// What a duplicate scan found, 32 entries a page: the scan card while it
// runs, the deletion card while one runs, and the table with "全选重复项",
// the selection count, the paging buttons and "删除选中". Which page shows,
// what is selected and what a page holds are the backend's; the only sign of
// the page position is which paging button is enabled. Deleting asks for no
// confirmation: the files go into the quarantine.
Item {
    id: view

    // The cleanup tools host (set by the page): the band the running task's
    // card takes, and the room kept above the table for it. Untyped: the
    // host's file lists the page, so naming its type here would make the
    // two files depend on each other.
    property var tools_host: null

    readonly property real band_height: view.tools_host ? view.tools_host.progress_band_height : 0
    readonly property real table_top: view.tools_host ? view.tools_host.progress_band_reserve : 0
    readonly property real card_height: Math.max(0, view.height - view.table_top)
    readonly property bool has_entries: Adapter.duplicate_entries.count > 0

    // Asks the backend for another page and shows that page from its first
    // group; a tick or a delete keeps the list where it is.
    function page_asked(ask) {
        ask();
        if (group_list_slot.item)
            group_list_slot.item.show_first_group();
    }

    Item {
        objectName: "view_clip"
        anchors.fill: parent
        clip: true

        ConditionalSlot {
            objectName: "scan_card_slot"
            x: 0
            y: 0
            width: view.width
            height: view.band_height
            active: Adapter.scan_running
            sourceComponent: ScanProgressOverlay {
                fill_color: Theme.danger
                // The bar never looks stalled at the start; the text says 0%.
                progress_floor: 0.03
                busy_bar: Component {
                    IndeterminateBar {
                        objectName: "indeterminate_bar"
                        step: Adapter.spinner_frame
                        fill_color: Theme.danger
                    }
                }
            }
        }

        ConditionalSlot {
            objectName: "clean_card_slot"
            // The card places itself below the scan card while both run.
            x: 0
            y: 0
            width: view.width
            height: view.band_height
            active: Adapter.clean_running
            sourceComponent: CleanProgressSection {}
        }

        ResultTableCard {
            objectName: "table_card"
            x: 0
            y: view.table_top
            width: view.width
            height: view.card_height
            select_all_text: "全选重复项"
            selected_count: Adapter.duplicate_selected_count
            all_selected: Adapter.duplicate_all_selected
            item_header: "重复组与路径"
            item_header_name: "header_group_text"
            last_header: "大小 / 操作"
            last_header_width: 186
            buttons: [
                AppButton {
                    objectName: "prev_button"
                    icon: "back"
                    text: "上一页"
                    enabled: Adapter.duplicate_has_prev_page
                    onClicked: view.page_asked(() => Adapter.duplicate_prev_page())
                },
                AppButton {
                    objectName: "next_button"
                    icon: "chevron-down"
                    text: "下一页"
                    enabled: Adapter.duplicate_has_next_page
                    onClicked: view.page_asked(() => Adapter.duplicate_next_page())
                },
                AppButton {
                    objectName: "delete_selected_button"
                    icon: "trash"
                    text: "删除选中"
                    danger: true
                    enabled: Adapter.duplicate_selected_count > 0 && !Adapter.clean_running
                    onClicked: Adapter.delete_selected_duplicates()
                }
            ]
            onSelect_all_toggled: select_all => Adapter.select_all_duplicates(select_all)

            // Under the header: the scanning card, the empty card or the
            // list; exactly one of them exists.
            ConditionalSlot {
                objectName: "scanning_state_slot"
                anchors.fill: parent
                active: Adapter.scan_running && !view.has_entries
                sourceComponent: DuplicateScanningState {
                    objectName: "scanning_state"
                }
            }
            ConditionalSlot {
                objectName: "empty_state_slot"
                anchors.fill: parent
                active: !Adapter.scan_running && !view.has_entries
                sourceComponent: DuplicateEmptyState {
                    objectName: "empty_state"
                }
            }
            ConditionalSlot {
                id: group_list_slot
                objectName: "group_list_slot"
                anchors.fill: parent
                active: view.has_entries
                sourceComponent: DuplicateGroupList {}
            }
        }
    }
}
