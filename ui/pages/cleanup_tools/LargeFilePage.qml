import QtQuick
import Brenvo

// Tool 4: the files over 100 MB of the last large-file scan. Nothing is
// deleted from here: "批量删除" and a row's "删除" fill the delete
// confirmation and open it, and only its "确认删除" deletes.
ToolTablePage {
    id: large_page

    // The pending request, written in the order the confirmation reads it:
    // the five values, then the dialog open.
    function ask_to_delete(batch, row, title, detail, summary) {
        Adapter.delete_confirm_batch = batch;
        Adapter.delete_confirm_row = row;
        Adapter.delete_confirm_title = title;
        Adapter.delete_confirm_detail = detail;
        Adapter.delete_confirm_summary = summary;
        Adapter.delete_confirm_open = true;
    }

    objectName: "large_file_page"
    rows: Adapter.large_file_rows
    selected_count: Adapter.large_file_selected_count
    all_selected: Adapter.large_file_all_selected
    item_header: "文件与路径"
    last_header: "大小 / 操作"
    last_header_width: 186
    action_icon: "trash"
    action_text: "批量删除"
    action_danger: true
    action_enabled: Adapter.large_file_selected_count > 0 && !Adapter.clean_running
    scan_bar_color: Theme.accent
    row_delegate: Component {
        LargeFileRow {
            id: file_row
            required property var model
            required property int index
            width: ListView.view ? ListView.view.contentWidth : 0
            entry: model
            row_index: index
            gutter: Sizes.list_gutter
            onToggled: (row, checked) => large_page.row_toggled(row, checked)
            onOpen_location: row => Adapter.open_large_file_location(row)
            onDelete_requested: row => large_page.ask_to_delete(false, row, file_row.field("name"),
                                                                  file_row.field("path"),
                                                                  file_row.field("size_text"))
        }
    }
    onAction_clicked: large_page.ask_to_delete(true, -1, "已选中的大文件", "将从扫描结果中删除当前选中的文件",
                                               "共 " + Adapter.large_file_selected_count + " 项")
    onSelect_all_toggled: checked => Adapter.select_all_large_files(checked)
    onRow_toggled: (row, checked) => Adapter.toggle_large_file(row, checked)
}
