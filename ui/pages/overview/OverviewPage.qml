import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The first page: status strip, quick-maintenance header, the two one-click
// panels, the memory and clean cards and, in a large window, the safety
// notice. In a large window the rows have fixed heights (612 px in all);
// otherwise the page is as high as the page host and the strip, the panels
// and the cards share what the header and the gaps leave.
ColumnLayout {
    id: page

    // The window's own large-layout flag (its `wide_layout`); a window
    // without one gives the flexible layout.
    readonly property var main_window: Window.window
    readonly property bool large: page.main_window ? page.main_window.wide_layout === true : false

    spacing: 12
    Layout.fillWidth: true
    // Large: exactly 612 px. Flexible: the page fills the page host's height.
    Layout.fillHeight: !page.large
    Layout.minimumHeight: page.large ? 612 : 0
    Layout.preferredHeight: page.large ? 612 : -1
    Layout.maximumHeight: page.large ? 612 : Infinity

    RowLayout {
        id: strip
        objectName: "status_strip"

        // Every card asks for the widest card's natural width, so the strip
        // shares its width equally while each card keeps its own minimum.
        readonly property real card_width: {
            let widest = 0;
            for (let i = 0; i < strip.children.length; ++i) {
                const card = strip.children[i] as StatusMetricCard;
                if (card)
                    widest = Math.max(widest, card.implicitWidth);
            }
            return widest;
        }

        Layout.fillWidth: true
        Layout.minimumHeight: page.large ? 112 : 0
        Layout.maximumHeight: page.large ? 112 : 100000
        Layout.preferredHeight: page.large ? 112 : -1
        Layout.fillHeight: !page.large
        spacing: 12

        Repeater {
            model: Adapter.status_cards
            StatusMetricCard {
                required property int index
                required title
                required caption
                required value
                required tone
                objectName: "status_card_" + index
                // The runtime resolves `strip` in this file's context; Qt 6.4's
                // linter does not follow ids into a delegate with required
                // properties, so its "unqualified" check is off for this line.
                // qmllint disable unqualified
                Layout.preferredWidth: strip.card_width
                // qmllint enable unqualified
                onClicked: Adapter.open_task_manager()
            }
        }
    }

    RowLayout {
        objectName: "maintenance_header"
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        Layout.preferredHeight: 28
        Layout.maximumHeight: 28
        spacing: 8

        AppText {
            objectName: "maintenance_title"
            Layout.preferredHeight: 28
            Layout.preferredWidth: implicitWidth
            text: "快速维护"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AppText {
            objectName: "maintenance_hint"
            Layout.preferredHeight: 28
            Layout.minimumWidth: 0
            Layout.fillWidth: true
            text: "双击 Alt 释放内存 · 双击 Ctrl 清理垃圾"
            font.pixelSize: 12
            color: Theme.text_faint
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        HangingTag {
            objectName: "shortcut_tag"
            text: "快捷键已启用"
            tone: 1
        }
    }

    RowLayout {
        objectName: "one_click_row"
        Layout.fillWidth: true
        Layout.minimumHeight: page.large ? 130 : 0
        Layout.maximumHeight: page.large ? 130 : 100000
        Layout.preferredHeight: page.large ? 130 : -1
        Layout.fillHeight: !page.large
        spacing: 12

        TaskStatePanel {
            objectName: "optimize_panel"
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(108, implicitHeight)
            Layout.fillHeight: true
            title: "一键优化"
            description: "立即整理进程工作集，快速释放可用内存并刷新系统状态。"
            action_text: "立即优化"
            icon: "spark"
            tone: 0
            shortcut_hint: "双击 Alt"
            running: Adapter.optimize_progress_shown
            progress: Adapter.optimize_progress
            running_title: "正在优化..."
            running_text: "正在整理进程工作集并释放可用内存，请稍候。"
            done: Adapter.optimize_done
            done_title: "优化完成"
            done_text: "内存工作集整理完成，系统状态已更新。"
            onClicked: Adapter.free_memory()
        }
        TaskStatePanel {
            objectName: "clean_panel"
            Layout.minimumWidth: 0
            Layout.preferredWidth: 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(108, implicitHeight)
            Layout.fillHeight: true
            title: "一键清理"
            description: "自动扫描临时文件、浏览器与着色器缓存，清理内容会先进入安全隔离目录。"
            action_text: "立即清理"
            icon: "broom"
            tone: 1
            shortcut_hint: "双击 Ctrl"
            running: Adapter.clean_progress_shown
            progress: Adapter.clean_progress
            running_title: "正在清理..."
            running_text: "正在扫描临时文件、浏览器与着色器缓存，并安全移入隔离目录。"
            done: Adapter.clean_done
            done_title: "清理完成"
            done_text: "扫描与安全清理已完成，可继续使用系统。"
            onClicked: Adapter.scan_and_clean_junk()
        }
    }

    RowLayout {
        objectName: "overview_cards"
        Layout.fillWidth: true
        Layout.minimumHeight: page.large ? 230 : 0
        Layout.maximumHeight: page.large ? 230 : 100000
        Layout.preferredHeight: page.large ? 230 : -1
        Layout.fillHeight: !page.large
        spacing: 12

        OverviewMemoryCard {
            objectName: "memory_card"
        }
        OverviewCleanCard {
            objectName: "clean_card"
        }
    }

    ConditionalSlot {
        objectName: "safety_notice_slot"
        active: page.large
        Layout.fillWidth: true
        sourceComponent: SafetyNoticeCard {
            objectName: "safety_notice"
        }
    }
}
