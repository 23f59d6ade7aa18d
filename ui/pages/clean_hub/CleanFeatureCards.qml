import QtQuick
import QtQuick.Layouts
import Brenvo
import "../../widgets"

// The six feature cards of the cleaning tools, two columns by three rows of
// 140 px cards. Each button fires its tool's callback; the tool's page then
// takes the clean page's place.
CardGrid {
    card_count: 6
    row_height: Sizes.scan_card_height

    component FeatureCard: ScanCard {
        Layout.minimumWidth: 0
        Layout.preferredWidth: 0
        Layout.fillWidth: true
        Layout.minimumHeight: Sizes.scan_card_height
        Layout.preferredHeight: Sizes.scan_card_height
        Layout.maximumHeight: Sizes.scan_card_height
    }

    FeatureCard {
        objectName: "junk_card"
        icon: "broom"
        title: "垃圾扫描"
        description: "扫描临时文件、浏览器缓存与可重建的着色器缓存。"
        tone: 2
        status: Adapter.junk_total
        action_icon: "spark"
        action_text: "开始扫描"
        show_secondary: true
        secondary_text: "立即清理"
        onAction_clicked: Adapter.scan_junk()
        onSecondary_clicked: Adapter.clean_junk()
    }
    FeatureCard {
        objectName: "registry_card"
        icon: "shield"
        title: "注册表清理"
        description: "扫描无效卸载项与残留注册表键。"
        tone: 3
        status: Adapter.registry_total
        action_icon: "spark"
        action_text: "开始扫描"
        show_secondary: true
        secondary_text: "立即清理"
        onAction_clicked: Adapter.scan_registry()
        onSecondary_clicked: Adapter.clean_registry()
    }
    FeatureCard {
        objectName: "cdrive_card"
        icon: "disk"
        title: "C 盘瘦身"
        description: "扫描 C 盘缓存、临时文件和可回收项目。"
        tone: 0
        status: Adapter.cdrive_total
        action_icon: "spark"
        action_text: "开始扫描"
        show_secondary: true
        secondary_text: "立即清理"
        onAction_clicked: Adapter.scan_cdrive()
        onSecondary_clicked: Adapter.clean_cdrive()
    }
    FeatureCard {
        objectName: "large_file_card"
        icon: "disk"
        title: "大文件扫描"
        description: "扫描常用用户目录中超过 100 MB 的大文件。"
        tone: 1
        status: Adapter.large_file_total
        action_icon: "spark"
        action_text: "开始扫描"
        onAction_clicked: Adapter.scan_large_files()
    }
    FeatureCard {
        objectName: "duplicate_card"
        icon: "copy"
        title: "重复文件"
        description: "按内容扫描常用目录中的重复副本。"
        tone: 4
        status: Adapter.duplicate_total
        action_icon: "spark"
        action_text: "开始扫描"
        onAction_clicked: Adapter.open_duplicate_finder()
    }
    FeatureCard {
        objectName: "startup_card"
        icon: "startup"
        title: "启动项管理"
        description: "查看开机自启动项目，禁用不必要的后台启动项。"
        tone: 1
        status: Adapter.startup_total
        action_icon: "startup"
        action_text: "加载启动项"
        onAction_clicked: Adapter.load_startup_items()
    }
}
