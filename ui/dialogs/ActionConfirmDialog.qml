import QtQuick
import Brenvo
import "../icons"
import "../widgets"

// Explains a system-repair action before it runs: what it does, what it
// should achieve, what the user notices meanwhile and what to heed first.
// It runs nothing itself; both answers go to the backend, whose handlers
// close it. The card swallows presses between its controls, so only a press
// outside it reaches the scrim.
DialogFrame {
    id: dialog
    objectName: "action_confirm_dialog"

    max_width: 700
    max_height: 536
    side_margin: 48
    height_margin: 56
    top_gap: 10

    readonly property real dw: dialog.width
    readonly property real dh: dialog.height
    // Width of the scroll content and of its row cards.
    readonly property real vw: Math.max(0, dialog.dw - Sizes.list_gutter)
    readonly property real row_width: dialog.vw - 36
    readonly property real pair_width: (dialog.vw - 36 - 12) / 2
    // What the three rows and their padding need.
    readonly property real content_need: 16 + 92 + 12 + 132 + 12 + 92 + 16

    // A titled section card of the body: its icon, label and text.
    component SectionCard: Rectangle {
        id: section
        property string icon: ""
        property int tone: 0
        property string label: ""
        property color label_color: Theme.text_secondary
        property string body: ""
        property int body_size: 13
        // The wide cards (first and last row) put the label beside a larger
        // icon; the pair's cards put the text under it.
        property bool wide: true

        radius: 16
        border.width: 1

        SizedIcon {
            x: 14
            y: 14
            size: section.wide ? 34 : 30
            radius: section.wide ? 11 : 10
            icon_size: section.wide ? 17 : 16
            icon: section.icon
            tone: section.tone
        }

        AppText {
            objectName: "section_label"
            x: section.wide ? 60 : 52
            y: section.wide ? 14 : 15
            width: section.width - (section.wide ? 74 : 66)
            height: 18
            text: section.label
            font.pixelSize: 12
            font.weight: 600
            color: section.label_color
            verticalAlignment: Text.AlignVCenter
        }

        AppText {
            objectName: "section_body"
            x: section.wide ? 60 : 14
            y: section.wide ? 37 : 52
            width: section.width - (section.wide ? 74 : 28)
            height: section.wide ? 43 : 68
            text: section.body
            font.pixelSize: section.body_size
            color: Theme.text
            verticalAlignment: Text.AlignTop
            wrapMode: Text.Wrap
        }
    }

    Rectangle {
        objectName: "action_confirm_shadow"
        x: 6
        y: 12
        width: dialog.dw - 12
        height: dialog.dh - 4
        radius: 24
        color: Theme.shadow
    }

    Rectangle {
        id: card
        objectName: "action_confirm_card"
        width: dialog.dw
        height: dialog.dh
        radius: Sizes.card_radius
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        // Everything inside stays within the border. Nothing reaches the
        // rounded corners, so a rectangular clip gives the rounded one.
        Item {
            x: 1
            y: 1
            width: Math.max(0, dialog.dw - 2)
            height: Math.max(0, dialog.dh - 2)
            clip: true

            Item {
                x: -1
                y: -1
                width: dialog.dw
                height: dialog.dh

                MouseArea {
                    objectName: "action_confirm_catcher"
                    anchors.fill: parent
                    acceptedButtons: Qt.AllButtons
                }

                Item {
                    objectName: "action_confirm_header"
                    x: 1
                    y: 1
                    width: dialog.dw - 2
                    height: 76

                    SizedIcon {
                        x: 20
                        y: 16
                        size: 44
                        radius: 14
                        filled: true
                        icon_size: 21
                        icon: "wrench"
                    }

                    AppText {
                        objectName: "action_confirm_title"
                        x: 78
                        y: 11
                        width: dialog.dw - 144
                        height: 30
                        text: Adapter.repair_confirm_title === "" ? "确认执行修复" : Adapter.repair_confirm_title
                        font.pixelSize: 19
                        font.weight: 700
                        color: Theme.text
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    AppText {
                        objectName: "action_confirm_subtitle"
                        x: 78
                        y: 43
                        width: dialog.dw - 144
                        height: 18
                        text: "请确认操作影响和注意事项，确认后将立即执行"
                        font.pixelSize: 12
                        color: Theme.text_faint
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    IconButton {
                        objectName: "repair_close_button"
                        x: (dialog.dw - 2) - 34 - 18
                        y: (76 - 34) / 2
                        size: 34
                        icon: "close"
                        onClicked: Adapter.cancel_repair_action()
                    }

                    Rectangle {
                        y: 75
                        width: dialog.dw - 2
                        height: 1
                        color: Theme.border
                    }
                }

                AppScrollView {
                    id: body
                    objectName: "action_confirm_body"
                    y: 76
                    width: dialog.dw
                    height: Math.max(0, dialog.dh - 152)
                    clip: true
                    contentWidth: dialog.vw
                    contentHeight: Math.max(body.height, dialog.content_need)

                    Item {
                        objectName: "action_confirm_content"
                        width: dialog.vw
                        height: Math.max(body.height, dialog.content_need)

                        SectionCard {
                            objectName: "action_section_run"
                            x: 18
                            y: 16
                            width: dialog.row_width
                            height: 92
                            color: Theme.accent_faint
                            border.color: Theme.dark ? Theme.border_strong : "#d8e5ff"
                            icon: "wrench"
                            tone: 0
                            label: "即将执行"
                            label_color: Theme.accent
                            body: Adapter.repair_confirm_action
                            body_size: 14
                        }

                        SectionCard {
                            objectName: "action_section_effect"
                            x: 18
                            y: 120
                            width: dialog.pair_width
                            height: 132
                            color: Theme.surface_alt
                            border.color: Theme.border
                            wide: false
                            icon: "spark"
                            tone: 1
                            label: "预期效果"
                            body: Adapter.repair_confirm_effect
                        }

                        SectionCard {
                            objectName: "action_section_feedback"
                            x: 18 + dialog.pair_width + 12
                            y: 120
                            width: dialog.pair_width
                            height: 132
                            color: Theme.surface_alt
                            border.color: Theme.border
                            wide: false
                            icon: "refresh"
                            tone: 0
                            label: "执行反馈"
                            body: Adapter.repair_confirm_feedback
                        }

                        SectionCard {
                            objectName: "action_section_caution"
                            x: 18
                            y: 264
                            width: dialog.row_width
                            height: 92
                            color: Theme.warning_soft
                            border.color: Theme.dark ? "#6c512a" : "#e8ca8e"
                            icon: "shield"
                            tone: 2
                            label: "执行前请注意"
                            label_color: Theme.warning
                            body: Adapter.repair_confirm_caution
                        }
                    }
                }

                Item {
                    objectName: "action_confirm_footer"
                    x: 1
                    y: dialog.dh - 76
                    width: dialog.dw - 2
                    height: 75

                    Rectangle {
                        width: dialog.dw - 2
                        height: 1
                        color: Theme.border
                    }

                    AppIcon {
                        x: 18
                        y: 28.5
                        width: 18
                        height: 18
                        name: "shield"
                        color: Theme.text_faint
                    }

                    AppText {
                        objectName: "action_confirm_note"
                        x: 42
                        width: Math.max(0, dialog.dw - 262)
                        height: 75
                        text: "操作结果可追溯，并会记录到日志页"
                        font.pixelSize: 12
                        color: Theme.text_faint
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }

                    AppButton {
                        objectName: "repair_cancel_button"
                        x: (dialog.dw - 2) - 18 - 100 - 10 - 72
                        y: (75 - 42) / 2
                        width: 72
                        height: 42
                        text: "取消"
                        icon: "close"
                        onClicked: Adapter.cancel_repair_action()
                    }

                    AppButton {
                        objectName: "repair_confirm_button"
                        x: (dialog.dw - 2) - 18 - 100
                        y: (75 - 42) / 2
                        width: 100
                        height: 42
                        text: "确认执行"
                        icon: "wrench"
                        primary: true
                        onClicked: Adapter.run_repair_action()
                    }
                }
            }
        }
    }
}
