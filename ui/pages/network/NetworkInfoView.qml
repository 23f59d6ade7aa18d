import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// Network view 1: the last network report. A refresh button and the status
// tag, the overview card (the loading panel while a read runs) and four
// section cards of value rows; six rows can copy their value. Every value is
// shown exactly as the backend wrote it.
ColumnLayout {
    id: view
    objectName: "network_info_view"

    readonly property bool loading: Adapter.network_info_loading

    spacing: 12
    Layout.fillWidth: true
    // Counted from the parts, not from the view's own implicit height, which
    // the layout works out from the height it is given.
    Layout.minimumHeight: Sizes.control_height + (view.loading ? 132 : 78) + address_card.implicitHeight
        + hardware_card.implicitHeight + 3 * view.spacing

    RowLayout {
        objectName: "info_header"
        Layout.fillWidth: true
        spacing: 10

        AppButton {
            objectName: "refresh_button"
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            icon: "refresh"
            text: view.loading ? "读取中..." : "刷新信息"
            enabled: !view.loading
            onClicked: Adapter.refresh_network_info()
        }
        Item {
            Layout.fillWidth: true
        }
        TagLabel {
            objectName: "status_tag"
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            text: view.loading ? "读取中" : Adapter.net_info_status
            tone: view.loading ? 2 : Adapter.network_info_tone
        }
    }

    Rectangle {
        objectName: "overview_card"
        readonly property real card_height: view.loading ? 132 : 78
        Layout.fillWidth: true
        Layout.minimumHeight: card_height
        Layout.preferredHeight: card_height
        Layout.maximumHeight: card_height
        color: Theme.accent_soft
        border.width: 1
        border.color: Theme.accent
        radius: Sizes.card_radius

        ConditionalSlot {
            anchors.fill: parent
            active: !view.loading
            sourceComponent: NetworkOverviewCard {}
        }
        ConditionalSlot {
            anchors.fill: parent
            active: view.loading
            sourceComponent: NetworkInfoLoadingPanel {}
        }
    }

    GridLayout {
        objectName: "section_grid"
        Layout.fillWidth: true
        columns: 2
        rowSpacing: 12
        columnSpacing: 12

        SectionCard {
            id: address_card
            objectName: "section_address"
            title: "地址信息"
            InfoField {
                objectName: "field_internal_ip"
                label: "内网 IP"
                value: Adapter.net_info_internal_ip
                copy_label: "内网 IP"
                placeholders: ["未分配"]
            }
            InfoField {
                objectName: "field_ipv4"
                label: "公网 IPv4"
                value: Adapter.net_info_ipv4
                copy_label: "公网 IPv4"
                placeholders: ["未获取"]
            }
            InfoField {
                objectName: "field_ipv6"
                label: "公网 IPv6"
                value: Adapter.net_info_ipv6
                copy_label: "公网 IPv6"
                placeholders: ["未获取"]
            }
            InfoField {
                objectName: "field_gateway"
                label: "网关"
                value: Adapter.net_info_gateway
                copy_label: "默认网关"
                placeholders: ["未配置"]
            }
        }

        SectionCard {
            objectName: "section_interface"
            title: "接口与 DNS"
            InfoField {
                objectName: "field_adapter_name"
                label: "适配器"
                value: Adapter.net_info_adapter_name
                copyable: false
            }
            InfoField {
                objectName: "field_adapter_type"
                label: "类型"
                value: Adapter.net_info_adapter_type
                copyable: false
            }
            InfoField {
                objectName: "field_link_speed"
                label: "速率"
                value: Adapter.net_info_link_speed
                copyable: false
            }
            InfoField {
                objectName: "field_dns_servers"
                label: "DNS"
                value: Adapter.net_info_dns_servers
                copy_label: "DNS 服务器"
                placeholders: ["自动获取或未检测到"]
            }
        }

        SectionCard {
            id: hardware_card
            objectName: "section_hardware"
            title: "配置与硬件"
            InfoField {
                objectName: "field_profile"
                label: "配置文件"
                value: Adapter.net_info_profile
                copyable: false
            }
            InfoField {
                objectName: "field_mac_address"
                label: "MAC"
                value: Adapter.net_info_mac_address
                copy_label: "MAC 地址"
            }
        }

        SectionCard {
            objectName: "section_wireless"
            title: "无线网络"
            InfoField {
                objectName: "field_wifi"
                label: "Wi-Fi"
                value: Adapter.net_info_wifi
                copyable: false
            }
        }
    }

    // A section card: its title over its value rows, 12 px in from every
    // edge; the two cards of a grid row share the row's height.
    component SectionCard: PaddedCard {
        id: card
        property string title: ""
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.fillHeight: true
        Layout.minimumHeight: card.implicitHeight
        spacing: 8

        AppText {
            objectName: "section_title"
            Layout.fillWidth: true
            text: card.title
            font.pixelSize: 16
            color: Theme.text
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // One value row. A copyable row's button is off while the value is,
    // as a whole, one of the backend's placeholders for it or "未检测到";
    // a click sends the row's copy label and the value it shows.
    component InfoField: CopyableField {
        id: field
        property string copy_label: ""
        property var placeholders: []
        Layout.fillWidth: true
        Layout.minimumHeight: 38
        Layout.preferredHeight: 38
        Layout.maximumHeight: 38
        copy_enabled: field.value !== "未检测到" && field.placeholders.indexOf(field.value) < 0
        onCopy: Adapter.copy_text(field.copy_label, field.value)
    }
}
