import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The startup entries of the registry's Run keys and the startup folders,
// with their state, and a reload. It reads the window's values only; every
// action is a window callback.
Item {
    id: page

    // Set by the cleanup tools host; the page needs nothing from it.
    property Item host: null

    readonly property real inner_width: Math.max(page.width - 2, 0)
    readonly property real body_height: Math.max(page.height - 98, 0)
    readonly property bool has_rows: Adapter.startup_rows.count > 0

    clip: true

    Rectangle {
        objectName: "startup_card"
        width: page.width
        height: page.height
        radius: Sizes.card_radius
        color: Theme.surface
    }

    RowLayout {
        objectName: "startup_toolbar"
        x: 1
        y: 1
        width: page.inner_width
        height: 56
        spacing: 10

        AppText {
            objectName: "startup_count"
            text: Adapter.startup_total
            font.pixelSize: 12
            color: Theme.text_faint
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            Layout.leftMargin: 12
            Layout.preferredHeight: 40
            Layout.maximumWidth: Math.max(0, page.inner_width - reload.implicitWidth - 46)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.preferredWidth: 0
            Layout.fillWidth: true
        }
        AppButton {
            id: reload
            objectName: "startup_reload"
            icon: "refresh"
            text: "重新加载"
            Layout.rightMargin: 12
            onClicked: Adapter.load_startup_items()
        }
    }

    Rectangle {
        x: 1
        y: 57
        width: page.inner_width
        height: 1
        color: Theme.border
    }

    Rectangle {
        objectName: "startup_header"
        x: 1
        y: 58
        width: page.inner_width
        height: 38
        color: Theme.surface_alt

        // Over the rows' width, which leaves the list's gutter free, so each
        // heading stands over its column.
        RowLayout {
            width: Math.max(0, parent.width - Sizes.list_gutter)
            height: parent.height
            spacing: 12

            TableHeaderText {
                objectName: "startup_head_0"
                text: "类型"
                Layout.leftMargin: 12
                Layout.preferredWidth: 42
            }
            TableHeaderText {
                objectName: "startup_head_1"
                text: "启动项与命令"
                Layout.preferredWidth: 0
                Layout.fillWidth: true
            }
            TableHeaderText {
                objectName: "startup_head_2"
                text: "操作"
                horizontalAlignment: Text.AlignRight
                Layout.rightMargin: 12
                Layout.preferredWidth: 198
            }
        }
    }

    Rectangle {
        x: 1
        y: 96
        width: page.inner_width
        height: 1
        color: Theme.border
    }

    Loader {
        objectName: "startup_body"
        x: 1
        y: 97
        width: page.inner_width
        height: page.body_height
        sourceComponent: page.has_rows ? list_component : empty_component
    }

    Component {
        id: empty_component
        StartupEmptyState {
            objectName: "startup_empty_state"
        }
    }

    Component {
        id: list_component
        StartupItemList {
            objectName: "startup_item_list"
        }
    }

    ResultTableFrame {
        objectName: "startup_frame"
        width: page.width
        height: page.height
        corner_color: Theme.surface_alt
    }
}
