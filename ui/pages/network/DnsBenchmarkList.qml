import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The resolver table of the DNS optimiser: a header of the rows' four
// columns over every row of dns_rows (all created) in a scroll view that
// never scrolls sideways. A row's "应用" goes to the window with its index.
TableCard {
    objectName: "dns_benchmark_list"

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: 420

    headings: [
        TableHeaderText { objectName: "dns_head_0"; text: "服务"; Layout.preferredWidth: 42 },
        TableHeaderText { objectName: "dns_head_1"; text: "DNS 地址与测速结果"; Layout.fillWidth: true; Layout.preferredWidth: 0 },
        TableHeaderText { objectName: "dns_head_2"; text: "延迟"; Layout.preferredWidth: 96; horizontalAlignment: Text.AlignHCenter },
        TableHeaderText { objectName: "dns_head_3"; text: "操作"; Layout.preferredWidth: 94; horizontalAlignment: Text.AlignHCenter }
    ]
    list_name: "dns_list"
    rows_name: "dns_rows"
    model: Adapter.dns_rows
    row: DnsResultRow {
        required property var model
        required property int index
        objectName: "dns_row_" + index
        width: parent ? parent.width : 0
        entry: model
        row_index: index
        gutter: Sizes.list_gutter
        onApply: (i) => Adapter.apply_dns_row(i)
    }
}
