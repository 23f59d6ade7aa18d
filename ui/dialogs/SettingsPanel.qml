import QtQuick
import QtQuick.Layouts
import Brenvo
import "../widgets"

// The settings dialog's card: the appearance cards and the two switches,
// with "退出软件" in the footer. It holds the three values its user ties to
// the window; every change applies at once, so there is no apply step.
// Presses between its controls are swallowed.
Item {
    id: panel
    objectName: "settings_panel"

    // Appearance shown as selected: false light, true dark.
    property bool dark_mode: false
    // The two switches' own states.
    property alias startup_checked: startup_row.checked
    property alias tray_checked: tray_row.checked
    signal close()
    signal quit()

    readonly property real dw: panel.width
    readonly property real dh: panel.height
    readonly property real bh: panel.dh - 69
    readonly property real cw: panel.dw - 187

    Rectangle {
        objectName: "settings_frame"
        anchors.fill: parent
        radius: Sizes.card_radius
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    MouseArea {
        objectName: "settings_catcher"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }

    // Everything stays within the border. Nothing reaches the rounded
    // corners, so a rectangular clip gives the rounded one.
    Item {
        x: 1
        y: 1
        width: Math.max(0, panel.dw - 2)
        height: Math.max(0, panel.dh - 2)
        clip: true

        Item {
            objectName: "settings_header"
            width: panel.dw - 2
            height: 66

            SizedIcon {
                x: 22
                y: 14
                size: 38
                radius: 14
                filled: true
                icon_size: 20
                icon: "settings"
                tone: 0
            }

            AppText {
                x: 72
                y: 11
                width: panel.dw - 142
                height: 24
                text: "设置"
                font.pixelSize: 18
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
            }

            AppText {
                objectName: "settings_subtitle"
                x: 72
                y: 38
                width: panel.dw - 142
                height: 18
                text: "偏好与行为"
                font.pixelSize: 12
                color: Theme.text_faint
                verticalAlignment: Text.AlignVCenter
            }

            IconButton {
                objectName: "settings_close_button"
                x: (panel.dw - 2) - 34 - 16
                y: (66 - 34) / 2
                size: 34
                icon: "close"
                onClicked: panel.close()
            }
        }

        Rectangle {
            y: 66
            width: panel.dw - 2
            height: 1
            color: Theme.border
        }

        Item {
            objectName: "settings_body"
            y: 67
            width: panel.dw - 2
            height: panel.bh

            SettingsCategoryItem {
                objectName: "settings_category"
                x: 20
                y: 24
                width: Sizes.settings_nav_width - 34
                height: 58
                icon: "settings"
                title: "常规设置"
                description: "外观、启动、关闭"
                selected: true
            }

            Rectangle {
                x: Sizes.settings_nav_width
                y: 18
                width: 1
                height: Math.max(0, panel.bh - 36)
                color: Theme.border
            }

            ColumnLayout {
                objectName: "settings_content"
                x: Sizes.settings_nav_width + 1 + 22
                y: 16
                width: panel.cw - 44
                height: Math.max(0, panel.bh - 16 - 24)
                spacing: 14

                // Each line is as high as the font's own line, so its
                // glyphs stay inside it and the subtitle ends the column's
                // spacing above the section. A line squeezed to its pixel
                // size leaves the glyphs hanging below it, onto the gap.
                Column {
                    objectName: "settings_heading"
                    Layout.fillWidth: true
                    Layout.minimumHeight: implicitHeight
                    Layout.preferredHeight: implicitHeight
                    Layout.maximumHeight: implicitHeight
                    spacing: 2

                    AppText {
                        objectName: "settings_heading_title"
                        width: parent.width
                        text: "常规设置"
                        font.pixelSize: 20
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    AppText {
                        objectName: "settings_heading_subtitle"
                        width: parent.width
                        text: "调整界面外观、启动和关闭行为"
                        font.pixelSize: 12
                        color: Theme.text_faint
                        elide: Text.ElideRight
                    }
                }

                Rectangle {
                    objectName: "settings_appearance"
                    Layout.fillWidth: true
                    Layout.preferredHeight: appearance.implicitHeight + 24
                    radius: Sizes.panel_radius
                    color: Theme.surface_alt
                    border.width: 1
                    border.color: Theme.border

                    Column {
                        id: appearance
                        x: 12
                        y: 12
                        width: panel.cw - 68
                        spacing: 10

                        AppText {
                            text: "外观模式"
                            font.pixelSize: 15
                            color: Theme.text
                        }

                        Row {
                            spacing: 12

                            ThemeModeCard {
                                objectName: "theme_card_light"
                                width: (panel.cw - 80) / 2
                                icon: "sun"
                                title: "浅色模式"
                                description: "明亮、清爽的默认界面"
                                selected: !panel.dark_mode
                                onClicked: panel.dark_mode = false
                            }
                            ThemeModeCard {
                                objectName: "theme_card_dark"
                                width: (panel.cw - 80) / 2
                                icon: "moon"
                                title: "深色模式"
                                description: "低亮度环境下更柔和"
                                selected: panel.dark_mode
                                onClicked: panel.dark_mode = true
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "settings_options"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 137
                    radius: Sizes.panel_radius
                    color: Theme.surface_alt
                    border.width: 1
                    border.color: Theme.border

                    SettingToggleRow {
                        id: startup_row
                        objectName: "setting_startup"
                        x: Sizes.card_padding
                        y: 6
                        width: panel.cw - 68
                        icon: "startup"
                        title: "开机自动启动"
                        description: "系统启动后自动打开软件"
                    }
                    Rectangle {
                        x: Sizes.card_padding
                        y: 68
                        width: panel.cw - 68
                        height: 1
                        color: Theme.border
                    }
                    SettingToggleRow {
                        id: tray_row
                        objectName: "setting_tray"
                        x: Sizes.card_padding
                        y: 69
                        width: panel.cw - 68
                        icon: "panel"
                        title: "关闭时最小化到托盘区"
                        description: "点击关闭按钮时保留后台运行"
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }

                RowLayout {
                    objectName: "settings_footer"
                    Layout.fillWidth: true
                    Layout.fillHeight: false
                    Layout.preferredHeight: 36
                    spacing: 10

                    AppText {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        text: "设置会自动保存"
                        font.pixelSize: 12
                        color: Theme.text_faint
                        verticalAlignment: Text.AlignVCenter
                    }

                    AppButton {
                        objectName: "settings_quit_button"
                        Layout.preferredHeight: 36
                        danger: true
                        icon: "power"
                        text: "退出软件"
                        onClicked: panel.quit()
                    }
                }
            }
        }
    }
}
