import QtQuick
import Brenvo

// Tool 2: the invalid registry entries of the last registry scan; each key
// is backed up before it goes. Selecting is locked while a scan or a clean
// runs.
ToolTablePage {
    objectName: "registry_clean_page"
    rows: Adapter.registry_rows
    selected_count: Adapter.registry_selected_count
    all_selected: Adapter.registry_all_selected
    select_all_enabled: !Adapter.scan_running && !Adapter.clean_running
    item_header: "名称与注册表路径"
    last_header: "判定原因"
    last_header_width: 260
    last_header_right: false
    action_text: Adapter.clean_running ? "正在清理" : "清理选中"
    action_enabled: Adapter.registry_selected_count > 0 && !Adapter.scan_running && !Adapter.clean_running
    scan_bar_color: Theme.warning
    row_delegate: wide_result_row
    onAction_clicked: Adapter.clean_registry()
    onSelect_all_toggled: checked => Adapter.select_all_registry(checked)
    onRow_toggled: (row, checked) => Adapter.toggle_registry_item(row, checked)
}
