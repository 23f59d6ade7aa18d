import QtQuick
import Brenvo

// Tool 3: what the last drive-C scan found to reclaim. The rows of the
// previous result stay while a new scan runs, so the button follows only
// the selection and a running clean.
ToolTablePage {
    objectName: "cdrive_slim_page"
    rows: Adapter.cdrive_rows
    selected_count: Adapter.cdrive_selected_count
    all_selected: Adapter.cdrive_all_selected
    item_header: "项目与路径"
    last_header: "占用 / 文件"
    last_header_width: 168
    action_text: "清理选中"
    action_enabled: Adapter.cdrive_selected_count > 0 && !Adapter.clean_running
    scan_bar_color: Theme.accent
    onAction_clicked: Adapter.clean_cdrive()
    onSelect_all_toggled: checked => Adapter.select_all_cdrive(checked)
    onRow_toggled: (row, checked) => Adapter.toggle_cdrive_item(row, checked)
}
