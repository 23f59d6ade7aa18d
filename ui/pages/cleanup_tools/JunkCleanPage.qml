import QtQuick
import Brenvo

// Tool 1: the findings of the last junk scan, cleaned into the quarantine.
ToolTablePage {
    objectName: "junk_clean_page"
    rows: Adapter.junk_rows
    selected_count: Adapter.junk_selected_count
    all_selected: Adapter.junk_all_selected
    item_header: "项目与路径"
    last_header: "占用 / 文件"
    last_header_width: 168
    action_text: Adapter.clean_running ? "正在清理" : "批量清理"
    action_enabled: Adapter.junk_selected_count > 0 && !Adapter.scan_running && !Adapter.clean_running
    scan_bar_color: Theme.warning
    clean_shows_percent: true
    onAction_clicked: Adapter.clean_junk()
    onSelect_all_toggled: checked => Adapter.select_all_junk(checked)
    onRow_toggled: (row, checked) => Adapter.toggle_junk_item(row, checked)
}
