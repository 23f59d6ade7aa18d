import QtQuick
import Brenvo
import "../widgets"

// The about dialog's card: logo, name and version, the introduction, the
// rights-and-usage statement, three links and a footer. It swallows presses
// between its controls. Rows keep their natural heights; what the body has
// over is split between the rights box and the space above the links, so
// the links and the footer stay at the bottom.
Rectangle {
    id: panel
    objectName: "about_panel"

    property string version: ""
    signal close()
    signal open_link(string url)

    readonly property real pw: panel.width
    readonly property real ph: panel.height
    readonly property real row_width: panel.pw - 42
    readonly property real body_height: panel.ph - 99
    readonly property real body_natural: 18 + intro.natural_height + 12 + rights.natural_height + 12 + 0 + 12
        + 40 + 12 + 10 + 12 + 24 + 18
    readonly property real leftover: Math.max(0, panel.body_height - panel.body_natural)

    radius: Sizes.card_radius
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    // A box of the body: its rows stacked with padding 16 / 14.
    component TextBox: Rectangle {
        radius: Sizes.panel_radius
        color: Theme.surface_alt
        border.width: 1
        border.color: Theme.border
    }

    MouseArea {
        objectName: "about_catcher"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    // Everything stays within the border; below the rounded corners the
    // content is a rectangle, so a rectangular clip gives the rounded one.
    Item {
        x: 1
        y: 1
        width: Math.max(0, panel.pw - 2)
        height: Math.max(0, panel.ph - 2)
        clip: true

        Item {
            objectName: "about_header"
            width: panel.pw - 2
            height: 96

            Rectangle {
                objectName: "about_logo_box"
                x: 22
                y: 18
                width: 54
                height: 54
                radius: Sizes.panel_radius
                color: Theme.accent_soft
                border.width: 1
                border.color: Theme.border

                AppLogo {
                    x: 13
                    y: 13
                    size: 28
                }
            }

            AppText {
                objectName: "about_name"
                x: 92
                y: 18
                width: panel.pw - 166
                height: 26
                text: "Brenvo"
                font.pixelSize: 20
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
            }

            AppText {
                objectName: "about_version"
                x: 92
                y: 50
                width: panel.pw - 166
                height: 16
                text: panel.version === "" ? "" : "版本 " + panel.version
                font.pixelSize: 11
                color: Theme.accent
                verticalAlignment: Text.AlignVCenter
            }

            IconButton {
                objectName: "about_close_button"
                x: (panel.pw - 2) - 34 - 16
                y: (96 - 34) / 2
                size: 34
                icon: "close"
                onClicked: panel.close()
            }
        }

        Rectangle {
            y: 96
            width: panel.pw - 2
            height: 1
            color: Theme.border
        }

        Item {
            objectName: "about_body"
            y: 97
            width: panel.pw - 2
            height: panel.body_height

            TextBox {
                id: intro
                objectName: "about_intro"
                readonly property real natural_height: intro_column.implicitHeight + 28
                x: 20
                y: 18
                width: panel.row_width
                height: intro.natural_height

                Column {
                    id: intro_column
                    x: 16
                    y: 14
                    width: panel.pw - 74
                    spacing: 10

                    AppText {
                        width: parent.width
                        text: "产品介绍"
                        font.pixelSize: 15
                        color: Theme.text
                    }
                    AppText {
                        objectName: "about_intro_text"
                        width: parent.width
                        text: "Brenvo是一款面向 Windows 桌面环境的本地系统维护工具，围绕垃圾清理、系统修复、软件管理和基础网络排障等高频场景，提供集中、直观且可快速执行的处理入口。"
                        font.pixelSize: 13
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                }
            }

            TextBox {
                id: rights
                objectName: "about_rights"
                readonly property real natural_height: 14 + heading.implicitHeight + 8 + statement.implicitHeight
                    + 8 + 64 + 14
                // Beyond its natural height, split between the heading's and
                // the statement's boxes; the notice stays at the bottom.
                readonly property real extra: panel.leftover / 2
                x: 20
                y: intro.y + intro.height + 12
                width: panel.row_width
                height: rights.natural_height + rights.extra

                AppText {
                    id: heading
                    x: 16
                    y: 14
                    width: panel.pw - 74
                    text: "权利与使用说明"
                    font.pixelSize: 15
                    color: Theme.text
                }
                AppText {
                    id: statement
                    objectName: "about_statement"
                    x: 16
                    y: 14 + heading.implicitHeight + rights.extra / 2 + 8
                    width: panel.pw - 74
                    text: "本软件版权归 Brenvo 所有，可免费用于个人及办公电脑的日常维护。"
                    font.pixelSize: 13
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    objectName: "about_notice"
                    x: 16
                    y: rights.height - 14 - 64
                    width: panel.pw - 74
                    height: 64
                    radius: 14
                    color: Theme.danger_soft

                    AppText {
                        x: 22
                        y: 12
                        width: panel.pw - 118
                        height: 40
                        text: "请勿反编译、修改或重新打包分发本软件；非官方渠道获取的安装包可能已被篡改，请从官网下载。"
                        font.pixelSize: 12
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            Item {
                objectName: "about_links"
                x: 20
                y: rights.y + rights.height + 12 + panel.leftover / 2 + 12
                width: panel.row_width
                height: 40

                Row {
                    x: (parent.width - width) / 2
                    spacing: 10

                    AppButton {
                        objectName: "about_link_site"
                        height: 38
                        icon: "globe"
                        text: "官网"
                        onClicked: panel.open_link(SiteLinks.site_root)
                    }
                    AppButton {
                        objectName: "about_link_help"
                        height: 38
                        icon: "help"
                        text: "帮助"
                        onClicked: panel.open_link(SiteLinks.help_documents)
                    }
                    AppButton {
                        objectName: "about_link_more"
                        height: 38
                        icon: "apps"
                        text: "更多软件"
                        onClicked: panel.open_link(SiteLinks.download_page)
                    }
                }
            }

            AppText {
                objectName: "about_footer"
                x: 20
                y: rights.y + rights.height + 12 + panel.leftover / 2 + 12 + 40 + 12 + 10 + 12
                width: panel.row_width
                height: 24
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Copyright © Brenvo. 保留所有权利。"
                font.pixelSize: 11
                color: Theme.text_faint
            }
        }
    }
}
