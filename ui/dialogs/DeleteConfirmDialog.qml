import QtQuick
import Brenvo
import "../icons"
import "../widgets"

// Asks before large files go to the quarantine: all selected files or the
// one of a row, as the large-file page wrote them. Only the two buttons take
// the pointer: a press anywhere else on the card falls through to the scrim
// beneath and closes the dialog like a press outside it.
DialogFrame {
    id: dialog
    objectName: "delete_confirm_dialog"

    max_width: 560
    max_height: 320
    side_margin: 48
    height_margin: 56
    top_gap: 10

    readonly property real card_width: dialog.width
    readonly property real card_height: dialog.height

    function confirm() {
        // Read before closing: the dialog goes with its flag.
        const batch = Adapter.delete_confirm_batch;
        const row = Adapter.delete_confirm_row;
        Adapter.delete_confirm_open = false;
        if (batch)
            Adapter.delete_selected_large_files();
        else if (row >= 0)
            Adapter.delete_large_file(row);
    }

    Rectangle {
        objectName: "delete_confirm_shadow"
        x: 4
        y: 6
        width: dialog.card_width - 8
        height: dialog.card_height - 2
        radius: Sizes.panel_radius
        color: Theme.rgba(Theme.dark ? "#00000036" : "#22304714")
    }

    Rectangle {
        id: card
        objectName: "delete_confirm_card"
        width: dialog.card_width
        height: dialog.card_height
        radius: Sizes.panel_radius
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        SizedIcon {
            objectName: "delete_confirm_badge"
            x: 22
            y: 22
            size: 40
            radius: 13
            icon: "trash"
            icon_size: 20
            tone: 3
        }

        AppText {
            objectName: "delete_confirm_title"
            x: 76
            y: 20
            width: dialog.card_width - 100
            height: 24
            text: Adapter.delete_confirm_batch ? "确认批量删除大文件" : "确认删除大文件"
            font.pixelSize: 18
            font.weight: 600
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
        }

        AppText {
            objectName: "delete_confirm_subtitle"
            x: 76
            y: 48
            width: dialog.card_width - 100
            height: 20
            text: "删除后将从本次扫描结果中移除。"
            font.pixelSize: 12
            color: Theme.text_faint
            verticalAlignment: Text.AlignVCenter
        }

        Rectangle {
            objectName: "delete_confirm_notice"
            x: 22
            y: 96
            width: dialog.card_width - 44
            height: 112
            radius: 12
            color: Theme.danger_soft
            border.width: 1
            border.color: "#f2cdd3"

            AppIcon {
                x: 16
                y: 18
                width: 18
                height: 18
                name: "info"
                color: Theme.danger
            }

            AppText {
                objectName: "delete_confirm_name"
                x: 48
                y: 14
                width: dialog.card_width - 108
                height: 22
                text: Adapter.delete_confirm_title
                font.pixelSize: 14
                font.weight: 600
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                FullTextTip {}
            }

            AppText {
                objectName: "delete_confirm_size"
                x: 48
                y: 42
                width: dialog.card_width - 108
                height: 20
                text: Adapter.delete_confirm_summary
                font.pixelSize: 12
                color: Theme.danger
                verticalAlignment: Text.AlignVCenter
            }

            AppText {
                objectName: "delete_confirm_path"
                x: 48
                y: 68
                width: dialog.card_width - 108
                height: 28
                text: Adapter.delete_confirm_detail
                font.pixelSize: 11
                color: Theme.text_faint
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                FullTextTip {}
            }
        }

        Item {
            objectName: "delete_confirm_footer"
            x: 1
            y: dialog.card_height - 72
            width: dialog.card_width - 2
            height: 71

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.border
            }

            AppText {
                objectName: "delete_confirm_hint"
                x: 22
                width: Math.max(0, dialog.card_width - 248)
                height: 71
                text: "请确认是否继续此操作"
                font.pixelSize: 12
                color: Theme.text_faint
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }

            AppButton {
                objectName: "delete_confirm_button"
                x: dialog.card_width - 126
                y: (71 - 42) / 2
                width: 106
                height: 42
                icon: "trash"
                text: "确认删除"
                danger: true
                onClicked: dialog.confirm()
            }

            AppButton {
                objectName: "delete_cancel_button"
                x: dialog.card_width - 208
                y: (71 - 42) / 2
                width: 72
                height: 42
                icon: "close"
                text: "取消"
                onClicked: Adapter.delete_confirm_open = false
            }
        }
    }
}
