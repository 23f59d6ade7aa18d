import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// Network view 2: the item-by-item diagnosis. "开始诊断" and the summary tag
// over the result card: a header of the rows' five columns, the rows in a
// scroll view and "一键修复" in the footer. A row's repair goes to the window
// with the row's index; nothing here changes before the backend writes.
ColumnLayout {
    id: view
    objectName: "network_diagnosis_view"

    readonly property bool task_running: Adapter.network_diagnosing || Adapter.network_repairing

    spacing: 12
    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.minimumHeight: Sizes.control_height + view.spacing + 430

    RowLayout {
        objectName: "diagnosis_header"
        Layout.fillWidth: true
        spacing: 10

        AppButton {
            objectName: "diagnose_button"
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            icon: "globe"
            text: Adapter.network_diagnosing ? "诊断中..." : "开始诊断"
            enabled: !view.task_running
            onClicked: Adapter.diagnose_network()
        }
        Item {
            Layout.fillWidth: true
        }
        TagLabel {
            objectName: "summary_tag"
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            text: Adapter.diagnosis_status_text
            tone: view.task_running ? 2 : Adapter.diagnosis_abnormal_count > 0 ? 3 : 1
        }
    }

    TableCard {
        objectName: "diagnosis_card"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 430

        headings: [
            TableHeaderText { objectName: "diagnosis_head_0"; text: "状态"; Layout.preferredWidth: 34 },
            TableHeaderText { objectName: "diagnosis_head_1"; text: "项目"; Layout.preferredWidth: 42 },
            TableHeaderText { objectName: "diagnosis_head_2"; text: "诊断项与结果"; Layout.fillWidth: true; Layout.preferredWidth: 0 },
            TableHeaderText { objectName: "diagnosis_head_3"; text: "结果"; Layout.preferredWidth: 86; horizontalAlignment: Text.AlignHCenter },
            TableHeaderText { objectName: "diagnosis_head_4"; text: "处理"; Layout.preferredWidth: 116; horizontalAlignment: Text.AlignHCenter }
        ]
        list_name: "diagnosis_list"
        rows_name: "diagnosis_rows"
        model: Adapter.diagnosis_rows
        row: DiagnosisItemRow {
            required property var model
            required property int index
            objectName: "diagnosis_row_" + index
            width: parent ? parent.width : 0
            entry: model
            row_index: index
            gutter: Sizes.list_gutter
            frame: Adapter.spinner_frame
            onRepair: (i) => Adapter.repair_diagnosis_item(i)
        }

        Rectangle {
            objectName: "diagnosis_footer"
            Layout.fillWidth: true
            Layout.minimumHeight: 66
            Layout.maximumHeight: 66
            color: Theme.surface_alt

            AppButton {
                objectName: "repair_all_button"
                x: parent.width - width - 12
                y: 16
                width: 118
                height: 40
                icon: "wrench"
                text: Adapter.network_repairing ? "修复中..." : "一键修复"
                enabled: Adapter.diagnosis_can_repair
                danger: Adapter.diagnosis_abnormal_count > 0
                onClicked: Adapter.repair_network()
            }
        }
    }
}
