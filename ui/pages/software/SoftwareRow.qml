import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"
import "../../widgets/row_field.js" as RowField

// One installed program: its picture (or a glyph tile), name, version and
// publisher, size, install date and folder, and "卸载". A right press opens
// the program's menu at the pointer, a left press its details.
Rectangle {
    id: row

    // A record of software_rows and its index there.
    property var entry: null
    property int row_index: -1

    readonly property bool selected: row.entry !== null && row.entry.selected === true
    readonly property bool pointer_enabled: !Adapter.software_menu_open && !Adapter.software_details_open

    // The main panel's corner in the window: the menu's position is stored
    // relative to it.
    readonly property point origin: {
        const w = row.Window.window;
        return w && w.main_panel_origin !== undefined ? w.main_panel_origin : Qt.point(0, 0);
    }

    // A field of the entry as text; a missing entry or field shows nothing.
    function field(name) {
        // Qt 6.4's linter does not resolve a script imported from a sibling folder.
        // qmllint disable
        return RowField.text(row.entry, name);
        // qmllint enable
    }

    implicitHeight: 88
    Layout.preferredHeight: 88
    Layout.maximumHeight: 88
    radius: 16
    border.width: 1
    color: row.selected ? Theme.accent_faint : Theme.surface
    border.color: row.selected ? "#c9d9fb" : Theme.border

    MouseArea {
        id: pointer
        objectName: "pointer_area"
        width: Math.max(0, row.width - 98)
        height: 88
        x: (row.width - pointer.width) / 2
        enabled: row.pointer_enabled
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                const at = pointer.mapToItem(null, mouse.x, mouse.y);
                const origin = row.origin;
                Adapter.open_software_menu(row.row_index, at.x - origin.x, at.y - origin.y);
            } else if (mouse.button === Qt.LeftButton) {
                Adapter.close_software_menu();
                Adapter.show_software_details(row.row_index);
            }
        }
    }

    RowLayout {
        objectName: "content_row"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        Item {
            objectName: "icon_slot"
            Layout.preferredWidth: 46
            Layout.preferredHeight: 64

            ProgramTile {
                y: 9
                entry: row.entry
                frame_name: "icon_frame"
                picture_name: "icon_picture"
                fallback_name: "fallback_tile"
            }
        }

        TextStack {
            objectName: "name_column"
            Layout.preferredWidth: 0
            Layout.fillWidth: true
            first: row.field("name")
            first_size: 14
            first_color: Theme.text
            second: row.field("version")
            second_color: Theme.text_secondary
            third: row.field("publisher")
            third_size: 12
        }

        TextStack {
            objectName: "details_column"
            Layout.preferredWidth: 148
            first: row.field("size_text")
            first_size: 13
            first_color: Theme.text
            second: row.field("install_date")
            second_color: Theme.text_secondary
            third: row.field("location")
            third_size: 11
        }

        Item {
            objectName: "button_slot"
            Layout.preferredWidth: 86
            Layout.preferredHeight: 64

            AppButton {
                objectName: "uninstall_button"
                y: 15
                width: 86
                height: 34
                icon: "trash"
                text: "卸载"
                danger: true
                onClicked: Adapter.uninstall_software(row.row_index)
            }
        }
    }

    // Three one-line texts, 3 apart, centred as a block in the 64 px slot.
    component TextStack: Item {
        id: stack
        property string first: ""
        property int first_size: 14
        property color first_color: Theme.text
        property string second: ""
        property color second_color: Theme.text_secondary
        property string third: ""
        property int third_size: 12

        Layout.preferredHeight: 64

        Column {
            width: stack.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Line { objectName: "line_1"; text: stack.first; font.pixelSize: stack.first_size; color: stack.first_color }
            Line { objectName: "line_2"; text: stack.second; font.pixelSize: 12; color: stack.second_color }
            Line { objectName: "line_3"; text: stack.third; font.pixelSize: stack.third_size; color: Theme.text_faint }
        }
    }

    component Line: AppText {
        width: parent ? parent.width : 0
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
