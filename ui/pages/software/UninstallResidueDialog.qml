import QtQuick
import QtQuick.Controls as QQC
import Brenvo
import "../../widgets"
import "../../icons"

// What an uninstaller left behind: the program, a summary, the count and the
// size, the files and folders a clean would move, and the choice to clean it
// into the quarantine now or keep it. Only
// the two buttons take the pointer; a click elsewhere on the dialog goes on
// to the scrim below, which keeps the residue.
Item {
    id: dialog

    readonly property real window_width: dialog.Window.width
    readonly property real window_height: dialog.Window.height

    // One row per path; up to four show at once, the rest scroll.
    readonly property var residue_paths: Adapter.residue_paths_text === "" ? []
                                                                         : Adapter.residue_paths_text.split("\n")
    readonly property real path_list_height: dialog.residue_paths.length === 0
                                             ? 0 : Math.min(dialog.residue_paths.length, 4) * 20 + 12

    width: Math.min(dialog.window_width - 48, 560)
    height: Math.min(dialog.window_height - 56,
                     300 + (dialog.path_list_height > 0 ? dialog.path_list_height + 12 : 0))
    x: (dialog.window_width - dialog.width) / 2
    y: Math.max(46, (dialog.window_height - dialog.height) / 2)

    Rectangle {
        objectName: "residue_shadow"
        x: 4
        y: 6
        width: Math.max(0, dialog.width - 8)
        height: Math.max(0, dialog.height - 2)
        radius: 18
        color: Theme.dark ? "#36000000" : "#14223047"
    }

    Rectangle {
        objectName: "residue_panel"
        width: dialog.width
        height: dialog.height
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        SizedIcon {
            objectName: "residue_icon"
            x: 22
            y: 20
            size: 42
            radius: 14
            icon: "broom"
            icon_size: 21
            tone: 1
        }

        Line {
            objectName: "residue_title"
            x: 78
            y: 18
            width: Math.max(0, dialog.width - 104)
            height: 26
            text: "发现卸载残留"
            font.pixelSize: 18
            font.weight: 600
            color: Theme.text
        }

        Line {
            objectName: "residue_subtitle"
            x: 78
            y: 47
            width: Math.max(0, dialog.width - 104)
            height: 20
            text: Adapter.residue_program_name + " 已卸载完成"
            font.pixelSize: 12
            color: Theme.text_faint
        }

        Rectangle {
            objectName: "residue_info_box"
            x: 22
            y: 82
            width: Math.max(0, dialog.width - 44)
            height: 118
            radius: 14
            color: Theme.accent_faint
            border.width: 1
            border.color: Theme.dark ? "#294d7a" : "#c9d9fb"

            AppIcon {
                x: 17
                y: 16
                width: 18
                height: 18
                name: "info"
                color: Theme.accent
            }
            Line {
                objectName: "residue_advice"
                x: 47
                y: 12
                width: Math.max(0, dialog.width - 108)
                height: 22
                text: "建议立即清理，释放空间并移除无效记录"
                font.pixelSize: 14
                font.weight: 600
                color: Theme.text
            }
            Line {
                objectName: "residue_summary"
                x: 18
                y: 42
                width: Math.max(0, dialog.width - 80)
                height: 21
                text: Adapter.residue_summary
                font.pixelSize: 12
                color: Theme.text_secondary
            }
            Chip {
                objectName: "residue_count_chip"
                x: 18
                y: 76
                width: 92
                text: Adapter.residue_count_text
                text_color: Theme.accent
                weight: 600
            }
            Chip {
                objectName: "residue_size_chip"
                x: 118
                y: 76
                width: 118
                text: "占用 " + Adapter.residue_size
                text_color: Theme.text_secondary
            }
        }

        Rectangle {
            objectName: "residue_path_box"
            x: 22
            y: 212
            width: Math.max(0, dialog.width - 44)
            height: Math.max(0, Math.min(dialog.path_list_height, dialog.height - 66 - 212 - 12))
            visible: dialog.residue_paths.length > 0 && height > 0
            radius: 10
            color: Theme.surface_alt
            border.width: 1
            border.color: Theme.border

            ListView {
                id: path_list
                objectName: "residue_path_list"
                x: 12
                y: 6
                width: Math.max(0, parent.width - 24)
                height: Math.max(0, parent.height - 12)
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.residue_paths
                // Past four paths the bar tells that more will be moved.
                QQC.ScrollBar.vertical: AppScrollBar {
                    objectName: "residue_path_scroll_bar"
                    parent: path_list.parent
                    x: path_list.x + path_list.width + 1
                    y: path_list.y
                    height: path_list.height
                }
                delegate: Line {
                    required property string modelData
                    objectName: "residue_path_row"
                    width: ListView.view.width
                    height: 20
                    text: modelData
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: Theme.text_secondary
                    FullTextTip {}
                }
            }
        }

        Item {
            objectName: "residue_footer"
            x: 1
            y: dialog.height - 66
            width: Math.max(0, dialog.width - 2)
            height: 65

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.border
            }
            Line {
                objectName: "residue_note"
                x: 22
                y: 1
                width: Math.max(0, dialog.width - 306)
                height: 64
                visible: width > 0
                text: "清理前会将文件移入隔离区"
                font.pixelSize: 12
                color: Theme.text_faint
            }
            AppButton {
                objectName: "residue_keep"
                x: dialog.width - 266
                y: 11.5
                width: 108
                height: 42
                text: "暂不清理"
                icon: "close"
                onClicked: Adapter.keep_uninstall_residue()
            }
            AppButton {
                objectName: "residue_clean"
                x: dialog.width - 148
                y: 11.5
                width: 128
                height: 42
                text: "一键清理"
                icon: "broom"
                primary: true
                onClicked: Adapter.clean_uninstall_residue()
            }
        }
    }

    component Line: AppText {
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component Chip: Rectangle {
        id: chip
        property string text: ""
        property color text_color: Theme.text_secondary
        property int weight: Font.Normal
        height: 28
        radius: 14
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        Line {
            objectName: "chip_text"
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            horizontalAlignment: Text.AlignHCenter
            text: chip.text
            font.pixelSize: 12
            font.weight: chip.weight
            color: chip.text_color
        }
    }
}
