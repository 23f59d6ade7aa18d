import QtQuick
import QtQuick.Layouts
import Brenvo
import "../main_window"
import "../widgets"

// The self-update overlay: a check running, the installer downloading, an
// offer with its release notes, or the last check's result, as the update
// flags say at every moment. It draws its own backdrop over the whole window.
// Only its buttons and the changelog's scroll area take the pointer; any
// other press, on the panel or beside it, reaches the backdrop, which
// dismisses the dialog while nothing holds it open. The backend decides
// whether it closes.
Item {
    id: dialog
    objectName: "update_dialog"

    // A running check, a running download or a mandatory offer keep it open.
    readonly property bool can_close: !Adapter.update_mandatory && !Adapter.update_downloading
        && !Adapter.update_checking
    readonly property bool idle: !Adapter.update_checking && !Adapter.update_downloading
    readonly property bool offer: Adapter.update_available && dialog.idle

    signal dismiss()
    signal update_now()

    width: Window.width
    height: Window.height

    DialogScrim {
        objectName: "update_backdrop"
        anchors.fill: parent
        dark_tint: "#00000088"
        light_tint: "#14203348"
        onClicked: {
            if (dialog.can_close)
                dialog.dismiss();
        }
    }

    DialogFrame {
        id: panel
        objectName: "update_panel"

        max_width: 520
        max_height: 460
        side_margin: 48
        height_margin: 64
        top_gap: 10

        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.surface
            border.width: 1
            border.color: Theme.border
        }

        ColumnLayout {
            objectName: "update_column"
            anchors.fill: parent
            anchors.margins: 22
            spacing: 14

            RowLayout {
                objectName: "update_title_row"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.minimumHeight: 34
                Layout.preferredHeight: 34
                Layout.maximumHeight: 34
                spacing: 0

                AppText {
                    objectName: "update_title"
                    Layout.fillHeight: true
                    text: Adapter.update_checking ? "正在检查更新"
                        : Adapter.update_downloading ? "正在下载更新"
                        : Adapter.update_available ? "发现新版本" : "检查更新"
                    font.pixelSize: 20
                    font.weight: 700
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                }

                Item {
                    Layout.fillWidth: true
                }

                // The slot stays while the button is hidden, so the title
                // does not move.
                Item {
                    Layout.preferredWidth: 34
                    Layout.preferredHeight: 34
                    Layout.alignment: Qt.AlignTop

                    IconButton {
                        objectName: "update_close_button"
                        size: 34
                        icon: "close"
                        visible: dialog.can_close
                        onClicked: dialog.dismiss()
                    }
                }
            }

            ConditionalSlot {
                objectName: "update_connecting_slot"
                active: Adapter.update_checking
                sourceComponent: UpdateConnectingState {}
            }

            ConditionalSlot {
                objectName: "update_version_slot"
                active: dialog.offer
                sourceComponent: UpdateVersionLine {}
            }

            ConditionalSlot {
                objectName: "update_download_slot"
                active: Adapter.update_downloading
                sourceComponent: UpdateDownloadProgress {}
            }

            ConditionalSlot {
                objectName: "update_changelog_slot"
                active: dialog.offer
                sourceComponent: UpdateChangelog {}
            }

            ConditionalSlot {
                objectName: "update_status_slot"
                active: !Adapter.update_available && dialog.idle
                sourceComponent: UpdateStatusNote {}
            }

            ConditionalSlot {
                objectName: "update_mandatory_slot"
                active: Adapter.update_mandatory && dialog.offer
                sourceComponent: Item {
                    objectName: "update_mandatory_notice"
                    Layout.fillWidth: true
                    Layout.minimumHeight: notice.implicitHeight
                    Layout.preferredHeight: notice.implicitHeight
                    implicitHeight: notice.implicitHeight

                    // One line, centred; wider than the row it overflows
                    // both sides rather than wrapping.
                    AppText {
                        id: notice
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "此更新为重要更新，必须更新后才能继续使用"
                        font.pixelSize: 13
                        font.weight: 700
                        color: Theme.warning
                    }
                }
            }

            RowLayout {
                objectName: "update_button_row"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.minimumHeight: 42
                Layout.preferredHeight: 42
                Layout.maximumHeight: 42
                spacing: 12

                Item {
                    Layout.fillWidth: true
                }

                AppButton {
                    objectName: "update_later_button"
                    visible: dialog.offer && !Adapter.update_mandatory
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    icon: "close"
                    text: "暂不更新"
                    onClicked: dialog.dismiss()
                }

                AppButton {
                    objectName: "update_now_button"
                    visible: dialog.offer
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    // Not a built-in glyph: the icon draws its fallback.
                    icon: "download"
                    text: "立即更新"
                    onClicked: dialog.update_now()
                }
            }
        }
    }
}
