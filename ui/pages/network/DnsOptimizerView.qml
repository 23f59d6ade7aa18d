import QtQuick
import QtQuick.Layouts
import QtQuick.Controls as QQC
import Brenvo
import "../../widgets"

// Network view 3: the DNS benchmark and switch. The benchmark button and its
// tag, the recommended resolver with "应用最快 DNS", the table of resolvers
// and the manual card (preset box, two server fields, "应用", the adapters'
// current servers). Everything shown is the backend's; the preset and the
// two fields write back to the window.
ColumnLayout {
    id: view
    objectName: "dns_optimizer_view"

    readonly property bool testing: Adapter.dns_testing
    readonly property bool applying: Adapter.dns_applying

    spacing: 12
    Layout.fillWidth: true
    Layout.fillHeight: true
    // The manual card counted with one line of current servers: its wrapped
    // height follows the width the layout hands out, and the page's height
    // follows this minimum.
    Layout.minimumHeight: Sizes.control_height + 116 + 420 + (24 + 40 + 10 + 18) + 3 * view.spacing

    RowLayout {
        id: header
        objectName: "dns_header"
        Layout.fillWidth: true
        spacing: 10

        AppButton {
            objectName: "test_all_button"
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            icon: "spark"
            text: view.testing ? "测速中..." : "批量测速"
            enabled: !view.testing && !view.applying
            onClicked: Adapter.test_all_dns()
        }
        Item {
            Layout.fillWidth: true
        }
        TagLabel {
            objectName: "dns_status_tag"
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            text: view.testing ? "测速中" : view.applying ? "写入中" : Adapter.dns_test_summary
            tone: view.testing || view.applying ? 2 : 0
        }
    }

    Rectangle {
        objectName: "recommended_card"
        Layout.fillWidth: true
        Layout.minimumHeight: 116
        Layout.preferredHeight: 116
        Layout.maximumHeight: 116
        color: Theme.accent_soft
        border.width: 1
        border.color: Theme.accent
        radius: Sizes.card_radius

        RowLayout {
            x: 18
            y: 18
            width: Math.max(0, parent.width - 36)
            height: 80
            spacing: 14

            SizedIcon {
                objectName: "recommended_tile"
                Layout.alignment: Qt.AlignTop
                size: 52
                radius: 16
                filled: true
                icon_size: 24
                icon: "server"
                tone: 0
            }

            Item {
                id: text_column
                objectName: "recommended_text"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.fillHeight: true

                Column {
                    y: (text_column.height - height) / 2
                    width: text_column.width
                    spacing: 5

                    AppText {
                        objectName: "recommended_caption"
                        width: parent.width
                        text: "推荐 DNS"
                        font.pixelSize: 13
                        color: Theme.accent
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AppText {
                        objectName: "recommended_name"
                        width: parent.width
                        text: Adapter.dns_test_status
                        font.pixelSize: 20
                        color: Theme.text
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item {
                        objectName: "recommended_line"
                        width: parent.width
                        height: 18

                        AppText {
                            objectName: "recommended_addresses"
                            width: Math.max(0, parent.width - 92 - 10)
                            height: 18
                            text: Adapter.dns_recommendation
                            font.pixelSize: 12
                            color: Theme.text_secondary
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        AppText {
                            objectName: "recommended_latency"
                            x: parent.width - 92
                            width: 92
                            height: 18
                            text: Adapter.dns_fastest_latency
                            font.pixelSize: 12
                            color: Theme.success
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }

            AppButton {
                objectName: "apply_fastest_button"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 150
                Layout.preferredHeight: 38
                icon: "check"
                text: view.applying ? "应用中..." : "应用最快 DNS"
                // The backend writes this false while a benchmark or a write runs.
                enabled: Adapter.dns_can_apply_fastest
                onClicked: Adapter.apply_fastest_dns()
            }
        }
    }

    DnsBenchmarkList {
        objectName: "dns_benchmark_list"
    }

    PaddedCard {
        objectName: "manual_card"
        Layout.fillWidth: true
        Layout.minimumHeight: implicitHeight
        Layout.preferredHeight: implicitHeight
        Layout.maximumHeight: implicitHeight
        spacing: 10

        RowLayout {
            objectName: "manual_controls"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 10

            AppText {
                objectName: "manual_caption"
                Layout.fillHeight: true
                text: "手动设置"
                font.pixelSize: 15
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            QQC.ComboBox {
                id: preset_box
                objectName: "preset_box"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.preferredHeight: 40
                model: Adapter.dns_preset_names
                textRole: "modelData"
                currentIndex: Adapter.dns_preset_index
                // The window's tracker on the index tells the backend.
                onActivated: (i) => {
                    if (Adapter.dns_preset_index !== i)
                        Adapter.dns_preset_index = i;
                }
            }

            ServerField {
                objectName: "primary_field"
                placeholderText: "主 DNS"
                text: Adapter.dns_custom_primary
                onTextEdited: {
                    Adapter.dns_custom_primary = text;
                    Adapter.dns_preset_changed();
                }
            }

            ServerField {
                objectName: "secondary_field"
                placeholderText: "备用 DNS"
                text: Adapter.dns_custom_secondary
                onTextEdited: {
                    Adapter.dns_custom_secondary = text;
                    Adapter.dns_preset_changed();
                }
            }

            AppButton {
                objectName: "apply_manual_button"
                icon: "check"
                text: view.applying ? "应用中..." : "应用"
                enabled: !view.applying && !view.testing
                onClicked: Adapter.apply_dns_settings()
            }
        }

        AppText {
            objectName: "current_servers"
            Layout.fillWidth: true
            text: Adapter.dns_current_servers
            font.pixelSize: 12
            color: Theme.text_secondary
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // A server address typed by hand; what is typed goes to the window as it
    // is, the backend checks it.
    component ServerField: QQC.TextField {
        // Its edge is drawn from the window colour: one that shows on a dark card.
        palette.window: StandardPalette.outline_window(Theme.dark)
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.preferredHeight: 40
        selectByMouse: true
        persistentSelection: true
    }
}
