import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// The recorded facts of the selected program on a card over the window, with
// close, open-folder and uninstall. It has no scrim and takes no input but
// its three buttons: everything else reaches what lies below.
Item {
    id: dialog

    readonly property real window_width: dialog.Window.width
    readonly property real window_height: dialog.Window.height
    readonly property real card_width: Math.min(Sizes.details_max_width, dialog.window_width - 64)
    readonly property real card_height: Math.min(Sizes.details_max_height, dialog.window_height - 72)
    readonly property real card_left: (dialog.window_width - dialog.card_width) / 2
    readonly property real card_top: Math.max(60, (dialog.window_height - dialog.card_height) / 2)

    // Counts the model's changes, so the one record read below follows a
    // refresh of the list as a delegate would.
    property int revision: 0
    readonly property var record: dialog.revision >= 0
        ? Adapter.software_rows.get(Adapter.selected_software_row) : null
    function field(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(dialog.record, name);
        // qmllint enable
    }

    // The card keeps its fixed size, so the texts that wrap get the lines
    // that fit: the title up to two, then the location, then the publisher,
    // at least one each, each broken inside a word that is wider than its
    // line where the line ends; a cut text (and a version too long for its line) ends in an
    // ellipsis and shows whole on hover. When even one line each does not
    // fit, the info box's gaps shrink (to no less than 6 before the title
    // gives up its second line).
    // Lengths as laid out below: 20 padding, 16 between the header, divider
    // and info box, at least 16 above the buttons, 12 inside the info box.
    readonly property var plan: {
        const base = 4 * caption_line.implicitHeight + 2 * value_line.implicitHeight;
        const pub_line = value_line.implicitHeight;
        const loc_line = location_line.implicitHeight;
        const space = dialog.card_height - 40 - 16 - 1 - 16 - 16 - 40 - 24;
        let title = Math.max(1, Math.min(2, title_text.natural_lines));
        let spacing = 10;
        let avail = 0;
        for (;; --title) {
            const header = Math.max(56, title * title_line.implicitHeight + 2 + version_line.implicitHeight);
            const content = space - header;
            avail = content - base - 70;
            if (avail >= pub_line + loc_line) break;
            const tight = Math.floor((content - base - pub_line - loc_line) / 7);
            if (tight >= 6 || title === 1) {
                spacing = Math.max(0, tight);
                avail = content - base - 7 * spacing;
                break;
            }
        }
        const location = Math.max(1, Math.min(location_text.natural_lines,
                                              Math.floor((avail - pub_line) / loc_line)));
        const publisher = Math.max(1, Math.min(publisher_text.natural_lines,
                                               Math.floor((avail - location * loc_line) / pub_line)));
        return { title: title, spacing: spacing, publisher: publisher, location: location };
    }

    // Unseen one-line texts that give the line heights.
    Measure { id: title_line; font.pixelSize: 18 }
    Measure { id: version_line; font.pixelSize: 12 }
    Measure { id: caption_line; font.pixelSize: 12 }
    Measure { id: value_line; font.pixelSize: 14 }
    Measure { id: location_line; font.pixelSize: 13 }

    Connections {
        target: Adapter.software_rows
        function onDataChanged() { dialog.revision += 1; }
        function onRowsInserted() { dialog.revision += 1; }
        function onRowsRemoved() { dialog.revision += 1; }
        function onModelReset() { dialog.revision += 1; }
    }

    // The dialog's own box: the card with room for its shadows.
    x: dialog.card_left - 20
    y: dialog.card_top - 16
    width: dialog.card_width + 40
    height: dialog.card_height + 48

    Rectangle {
        objectName: "details_outer_shadow"
        x: 20 - 18
        y: 16 + 6
        width: dialog.card_width + 36
        height: dialog.card_height + 30
        radius: 32
        color: "#08142033"
    }
    Rectangle {
        objectName: "details_inner_shadow"
        x: 20 - 12
        y: 16
        width: dialog.card_width + 24
        height: dialog.card_height + 30
        radius: 28
        color: "#10142033"
    }

    Rectangle {
        id: card
        objectName: "details_card"
        x: 20
        y: 16
        width: dialog.card_width
        height: dialog.card_height
        radius: 22
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: stack
            x: 20
            y: 20
            width: Math.max(0, card.width - 40)
            spacing: 16

            RowLayout {
                objectName: "details_header"
                spacing: 12
                Layout.fillWidth: true

                Item {
                    objectName: "details_tile_slot"
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    Layout.alignment: Qt.AlignTop

                    // Without a picture, the list's 46 px glyph tile centred in
                    // the picture's 56 px place, so the title stays put.
                    ProgramTile {
                        entry: dialog.record
                        size: 56
                        inset: 5
                        corner_radius: 16
                        frame_name: "details_icon_frame"
                        picture_name: "details_picture"
                        fallback_name: "details_fallback_tile"
                    }
                }

                ColumnLayout {
                    objectName: "details_title_column"
                    spacing: 2
                    Layout.preferredWidth: 0
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop

                    ClampedLine {
                        id: title_text
                        objectName: "details_title"
                        full_text: dialog.field("name")
                        font.pixelSize: 18
                        color: Theme.text
                        line_limit: dialog.plan.title
                    }
                    InfoLine {
                        objectName: "details_version"
                        text: dialog.field("version")
                        font.pixelSize: 12
                        color: Theme.text_secondary
                        elide: Text.ElideRight
                        FullTextTip {}
                    }
                }

                AppButton {
                    objectName: "details_close"
                    icon: "close"
                    text: "关闭"
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignTop
                    onClicked: Adapter.close_software_details()
                }
            }

            Rectangle {
                objectName: "details_divider"
                color: Theme.border
                Layout.fillWidth: true
                Layout.preferredHeight: 1
            }

            Rectangle {
                objectName: "details_info_box"
                radius: 18
                color: Theme.surface_alt
                Layout.fillWidth: true
                Layout.preferredHeight: info.implicitHeight + 24

                ColumnLayout {
                    id: info
                    x: 12
                    y: 12
                    width: Math.max(0, parent.width - 24)
                    spacing: dialog.plan.spacing

                    Caption { text: "发布者" }
                    ClampedLine {
                        id: publisher_text
                        objectName: "details_publisher"
                        full_text: dialog.field("publisher")
                        font.pixelSize: 14
                        color: Theme.text
                        line_limit: dialog.plan.publisher
                    }
                    Caption { text: "安装日期" }
                    Value { objectName: "details_install_date"; text: dialog.field("install_date") }
                    Caption { text: "估算大小" }
                    Value { objectName: "details_size"; text: dialog.field("size_text") }
                    Caption { text: "安装位置" }
                    ClampedLine {
                        id: location_text
                        objectName: "details_location"
                        full_text: dialog.field("location")
                        font.pixelSize: 13
                        color: Theme.text
                        line_limit: dialog.plan.location
                    }
                }
            }

        }

        // What the texts leave between the info box and the buttons.
        Item {
            objectName: "details_gap"
            x: 20
            y: stack.y + stack.height
            width: stack.width
            height: Math.max(0, buttons.y - y)
        }

        Item {
            id: buttons
            objectName: "details_buttons"
            x: 20
            y: card.height - 20 - 40
            width: stack.width
            height: 40

            readonly property real share: Math.max(0, (buttons.width - open_button.implicitWidth
                                                       - uninstall_button.implicitWidth - 10) / 2)

            AppButton {
                id: open_button
                objectName: "details_open_location"
                icon: "folder"
                text: "打开所在位置"
                width: open_button.implicitWidth + buttons.share
                height: 40
                onClicked: Adapter.open_software_location(Adapter.selected_software_row)
            }
            AppButton {
                id: uninstall_button
                objectName: "details_uninstall"
                icon: "trash"
                text: "卸载"
                danger: true
                x: open_button.width + 10
                width: uninstall_button.implicitWidth + buttons.share
                height: 40
                onClicked: Adapter.uninstall_software(Adapter.selected_software_row)
            }
        }
    }

    component Measure: AppText {
        visible: false
        text: "发布者"
    }
    component ClampedLine: ClampedText {
        Layout.preferredWidth: 0
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: full_text
    }
    component InfoLine: AppText {
        Layout.preferredWidth: 0
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component Caption: InfoLine {
        font.pixelSize: 12
        color: Theme.text_faint
    }
    component Value: InfoLine {
        font.pixelSize: 14
        color: Theme.text
    }
}
