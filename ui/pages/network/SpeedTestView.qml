import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// Network view 4: the speed test. The gauge and its start button, three
// metric cards, the adapter used, the download sample (only after a
// measured speed) and the report. Every text is the backend's.
ColumnLayout {
    id: view
    objectName: "speed_test_view"

    spacing: 12
    Layout.fillWidth: true
    // Every card counts, the wrapping ones at the height their text takes at
    // the width the layout hands out: the page host scrolls by this minimum,
    // so a card left out would be cut at the page's edge in a low window.
    Layout.minimumHeight: 264 + view.spacing + 76
        + view.spacing + adapter_card.implicitHeight
        + (sample_slot.active && sample_slot.item ? view.spacing + sample_slot.Layout.minimumHeight : 0)
        + view.spacing + report_card.implicitHeight

    Rectangle {
        objectName: "gauge_card"
        Layout.fillWidth: true
        Layout.minimumHeight: 264
        Layout.preferredHeight: 264
        Layout.maximumHeight: 264
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        radius: Sizes.panel_radius

        // The gauge and the button, 48 px apart, centred as a pair.
        Row {
            objectName: "gauge_pair"
            x: Math.round((parent.width - width) / 2)
            y: 12
            spacing: 48

            SpeedGauge {
                objectName: "speed_gauge"
                width: 240
                height: 240
                live_value: Adapter.speed_gauge_value
                result_value: Adapter.speed_gauge_target
                max_value: Adapter.speed_gauge_max
                running: Adapter.speed_test_running
                caption: Adapter.speed_hint_text
                unit: Adapter.speed_value_text
            }

            Item {
                objectName: "button_column"
                width: start_button.width
                height: 240

                AppButton {
                    id: start_button
                    objectName: "start_button"
                    width: implicitWidth
                    height: 46
                    y: (parent.height - height) / 2
                    icon: "spark"
                    text: Adapter.speed_test_running ? "测速中..."
                        : Adapter.speed_test_done ? "重新测速" : "开始测速"
                    enabled: !Adapter.speed_test_running
                    onClicked: Adapter.start_speed_test()
                }
            }
        }
    }

    RowLayout {
        objectName: "metrics_row"
        Layout.fillWidth: true
        spacing: 10

        MetricCard { objectName: "latency_card"; caption: "延迟"; value: Adapter.speed_latency_text }
        MetricCard { objectName: "jitter_card"; caption: "抖动"; value: Adapter.speed_jitter_text }
        MetricCard { objectName: "dns_time_card"; caption: "DNS 解析"; value: Adapter.speed_dns_text }
    }

    TextCard {
        id: adapter_card
        objectName: "adapter_card"
        title: "在线网卡"
        body: Adapter.speed_adapter_text
    }

    ConditionalSlot {
        id: sample_slot
        objectName: "download_sample_slot"
        active: Adapter.speed_test_done
        sourceComponent: DownloadSampleCard {
            objectName: "download_sample_card"
        }
    }

    TextCard {
        id: report_card
        objectName: "report_card"
        title: "测速报告"
        title_size: 16
        title_color: Theme.text
        body: Adapter.speed_test_summary
        body_size: 12
        body_color: Theme.text_secondary
        gap: 8
    }

    // Extra height stays below the cards, which keep their own heights.
    Item {
        Layout.fillHeight: true
    }

    // One of the three equal metric cards, 76 px high.
    component MetricCard: Rectangle {
        id: metric
        property string caption: ""
        property string value: ""
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.minimumHeight: 76
        Layout.preferredHeight: 76
        Layout.maximumHeight: 76
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        radius: Sizes.panel_radius

        Column {
            x: 10
            y: (metric.height - height) / 2
            width: Math.max(0, metric.width - 20)
            spacing: 2

            AppText {
                objectName: "caption"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: metric.caption
                font.pixelSize: 12
                color: Theme.text_faint
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                objectName: "value"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: metric.value
                font.pixelSize: 22
                font.weight: Font.Bold
                color: Theme.text
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
