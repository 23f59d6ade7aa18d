import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// Where the user sets what the duplicate scan covers: the folder list with
// "移除" per folder, "添加文件夹" through the folder picker, "恢复默认", and
// "开始扫描". Everything shown is the backend's; while the picker is open no
// button acts.
Rectangle {
    id: view

    readonly property int folder_count: Adapter.duplicate_scan_folders.count
    readonly property bool picking: Adapter.folder_picker_busy
    // The width of the five rows, 18 px in from either side.
    readonly property real inner_width: Math.max(0, view.width - 36)

    // The folder box takes what the fixed rows, the spacing and the padding
    // (280 px) leave, 256 px and more where the view has room. The smallest
    // window leaves the view 520 px, so below that the box gives way, down
    // to two folder rows, rather than push the footer onto the card's edge.
    readonly property real fixed_rows_height: 280
    readonly property real least_folder_box: 2 * 64
    Layout.minimumHeight: view.fixed_rows_height + view.least_folder_box

    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Sizes.card_radius

    Item {
        objectName: "scope_clip"
        anchors.fill: parent
        clip: true

        ColumnLayout {
            objectName: "scope_column"
            x: 18
            y: 18
            width: view.inner_width
            height: Math.max(0, view.height - 36)
            spacing: 12

            Item {
                objectName: "scope_header"
                Layout.fillWidth: true
                Layout.preferredHeight: 54
                Layout.minimumHeight: 54
                Layout.maximumHeight: 54

                SizedIcon {
                    objectName: "header_icon"
                    x: 0
                    y: 4
                    icon: "copy"
                    size: 46
                    icon_size: 21
                    tone: 0
                }
                AppText {
                    objectName: "scope_title"
                    x: 58
                    y: 3
                    width: Math.max(0, view.inner_width - 148)
                    height: 24
                    text: "设置扫描范围"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppText {
                    objectName: "scope_description"
                    x: 58
                    y: 29
                    width: Math.max(0, view.inner_width - 148)
                    height: 20
                    text: "选择需要检查的文件夹，确认后再开始重复文件扫描。"
                    font.pixelSize: 12
                    color: Theme.text_faint
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TagLabel {
                    objectName: "location_count_tag"
                    x: view.inner_width - 78
                    y: 11
                    width: 78
                    height: Sizes.tag_height
                    text: view.folder_count + " 个位置"
                    tone: view.folder_count === 0 ? 2 : 0
                }
            }

            Rectangle {
                objectName: "safety_badge"
                Layout.fillWidth: true
                Layout.preferredHeight: 62
                Layout.minimumHeight: 62
                Layout.maximumHeight: 62
                color: Theme.accent_faint
                border.width: 1
                border.color: Theme.border
                radius: Sizes.badge_radius

                SizedIcon {
                    objectName: "safety_icon"
                    x: 14
                    y: 14
                    icon: "shield"
                    size: 34
                    radius: 11
                    icon_size: 17
                    tone: 1
                }
                AppText {
                    objectName: "safety_title"
                    x: 58
                    y: 7
                    width: Math.max(0, view.inner_width - 72)
                    height: 20
                    text: "安全内容比对"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppText {
                    objectName: "safety_text"
                    x: 58
                    y: 30
                    width: Math.max(0, view.inner_width - 72)
                    height: 18
                    text: "扫描仅比较文件大小和内容哈希，不会修改文件；删除时仍会进入安全隔离目录。"
                    font.pixelSize: 11
                    color: Theme.text_faint
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Item {
                objectName: "locations_header"
                Layout.fillWidth: true
                Layout.preferredHeight: Sizes.control_height
                Layout.minimumHeight: Sizes.control_height
                Layout.maximumHeight: Sizes.control_height

                AppText {
                    objectName: "locations_title"
                    x: 0
                    y: 0
                    width: Math.max(0, view.inner_width - 236)
                    height: Sizes.control_height
                    text: "扫描位置"
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Fixed widths, each label fitting: "正在选择..." while the
                // picker is open moves nothing.
                AppButton {
                    objectName: "add_folder_button"
                    x: restore_button.x - 10 - width
                    y: (Sizes.control_height - height) / 2
                    width: 108
                    icon: "folder"
                    text: view.picking ? "正在选择..." : "添加文件夹"
                    enabled: !view.picking
                    onClicked: Adapter.pick_duplicate_folder()
                }
                AppButton {
                    id: restore_button
                    objectName: "restore_button"
                    x: view.inner_width - width
                    y: (Sizes.control_height - height) / 2
                    width: 96
                    icon: "refresh"
                    text: "恢复默认"
                    enabled: !view.picking
                    onClicked: Adapter.restore_default_folders()
                }
            }

            Rectangle {
                id: locations_frame
                objectName: "locations_frame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: view.least_folder_box
                color: Theme.surface_alt
                border.width: 1
                border.color: Theme.border
                radius: Sizes.panel_radius

                Item {
                    objectName: "locations_clip"
                    anchors.fill: parent
                    clip: true

                    ConditionalSlot {
                        objectName: "scope_empty_slot"
                        x: 0
                        y: 0
                        width: locations_frame.width
                        height: locations_frame.height
                        active: view.folder_count === 0
                        sourceComponent: ScopeEmptyState {
                            objectName: "scope_empty_state"
                        }
                    }
                    ConditionalSlot {
                        objectName: "location_list_slot"
                        x: 1
                        y: 1
                        width: Math.max(0, locations_frame.width - 2)
                        height: Math.max(0, locations_frame.height - 2)
                        active: view.folder_count > 0
                        sourceComponent: ScopeFolderList {
                            objectName: "location_list"
                        }
                    }
                }
            }

            Item {
                objectName: "scope_footer"
                Layout.fillWidth: true
                Layout.preferredHeight: Sizes.control_height
                Layout.minimumHeight: Sizes.control_height
                Layout.maximumHeight: Sizes.control_height

                AppText {
                    objectName: "scope_hint"
                    x: 0
                    y: 0
                    width: Math.max(0, start_button.x - 14)
                    height: Sizes.control_height
                    // Why the last action did nothing, where the user looks
                    // after pressing "开始扫描" or picking a folder; the
                    // standing hint otherwise.
                    text: Adapter.duplicate_scope_notice !== "" ? Adapter.duplicate_scope_notice
                        : view.folder_count === 0 ? "至少添加一个有效文件夹" : "扫描耗时取决于文件数量和磁盘速度"
                    font.pixelSize: 12
                    color: Adapter.duplicate_scope_notice !== "" || view.folder_count === 0 ? Theme.warning : Theme.text_faint
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AppButton {
                    id: start_button
                    objectName: "start_button"
                    x: view.inner_width - width
                    y: (Sizes.control_height - height) / 2
                    width: 96
                    icon: "copy"
                    text: "开始扫描"
                    primary: true
                    enabled: view.folder_count >= 1 && !view.picking
                    onClicked: Adapter.scan_duplicates()
                }
            }
        }
    }
}
