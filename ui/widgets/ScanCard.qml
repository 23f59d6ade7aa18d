import QtQuick
import QtQuick.Layouts
import Brenvo

// A feature card of the clean hub: tile, title, a description of at most two
// lines and a status tag on top; the action button and, while `show_secondary`, the
// clean-now button at the card's foot. Only the buttons take the pointer.
Rectangle {
    id: root

    property string icon: ""
    property string title: ""
    property string description: ""
    property string status: ""
    property int tone: 0
    property string action_icon: "spark"
    property string action_text: "开始扫描"
    property bool show_secondary: false
    property string secondary_text: ""
    signal action_clicked
    signal secondary_clicked

    implicitWidth: Math.max(content.implicitWidth, buttons.implicitWidth) + 36
    implicitHeight: Sizes.scan_card_height
    radius: Sizes.card_radius
    border.width: 1
    border.color: Theme.border
    color: Theme.surface

    ColumnLayout {
        id: content
        x: 18
        y: 18
        width: Math.max(root.width - 36, 0)
        spacing: 10

        RowLayout {
            objectName: "top_row"
            Layout.fillWidth: true
            spacing: 12

            SizedIcon {
                objectName: "tile"
                Layout.alignment: Qt.AlignTop
                icon: root.icon
                tone: root.tone
                icon_size: Sizes.tile_glyph_size
            }
            ColumnLayout {
                objectName: "text_column"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 2

                AppText {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: root.title
                    font.pixelSize: 16
                    color: Theme.text
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text

                    FullTextTip {}
                }
                AppText {
                    objectName: "description"
                    Layout.fillWidth: true
                    text: root.description
                    font.pixelSize: 12
                    color: Theme.text_faint
                    wrapMode: Text.Wrap
                    // Two lines keep the buttons inside the fixed card at
                    // every width; the pointer shows a cut description whole.
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text

                    FullTextTip {}
                }
            }
            TagLabel {
                objectName: "tag"
                Layout.alignment: Qt.AlignTop
                text: root.status
                tone: root.tone
            }
        }
    }

    // Anchored to the foot, not stacked under the description: a tag whose
    // text changes can change the description's line count, and the buttons
    // then stay in line with those of the card beside it.
    RowLayout {
        id: buttons
        objectName: "button_row"
        x: 18
        y: root.height - 18 - height
        width: Math.max(root.width - 36, 0)
        height: Sizes.control_height
        spacing: 10

        AppButton {
            objectName: "action_button"
            icon: root.action_icon
            text: root.action_text
            onClicked: root.action_clicked()
        }
        Loader {
            objectName: "secondary_loader"
            active: root.show_secondary
            visible: active
            // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
            // ids into a component (the runtime resolves them in this file's context),
            // so its "unqualified" check is off inside those components only.
            // qmllint disable unqualified
            sourceComponent: AppButton {
                objectName: "secondary_button"
                icon: "broom"
                text: root.secondary_text
                onClicked: root.secondary_clicked()
            }
            // qmllint enable unqualified
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
