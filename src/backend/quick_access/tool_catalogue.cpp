// The tiles stay one entry a line, so they are left out of the automatic
// formatting.
#include "backend/quick_access/tool_catalogue.h"

namespace brenvo {

// clang-format off

const std::array<ToolEntry, kToolCount>& tool_catalogue() {
    static const std::array<ToolEntry, kToolCount> kTools = {{
        {"字体文件夹", "管理系统字体与字体预览", "font", 0, ToolOpen::Program, "explorer.exe", "shell:Fonts"},
        {"Hosts 目录", "快速定位 hosts 配置所在目录", "hosts", 1, ToolOpen::Program, "explorer.exe", "C:\\Windows\\System32\\drivers\\etc"},
        {"控制面板", "打开经典控制面板入口", "panel", 2, ToolOpen::Program, "control.exe", ""},
        {"网络连接", "管理网卡、代理和连接状态", "globe", 3, ToolOpen::Program, "control.exe", "ncpa.cpl"},
        {"磁盘管理", "查看分区、卷和磁盘初始化状态", "disk", 2, ToolOpen::SystemConsole, "", "diskmgmt.msc"},
        {"任务管理器", "查看进程、性能和启动影响", "task", 3, ToolOpen::Program, "taskmgr.exe", ""},
        {"启动项文件夹", "查看当前用户启动项文件夹", "startup", 3, ToolOpen::Program, "explorer.exe", "shell:startup"},
        {"服务管理", "管理 Windows 后台服务", "services", 1, ToolOpen::Program, "mmc.exe", "services.msc"},
        {"程序和功能", "卸载或更改传统桌面程序", "apps", 0, ToolOpen::Program, "control.exe", "appwiz.cpl"},
        {"设备管理器", "查看硬件、驱动与设备状态", "device", 2, ToolOpen::SystemConsole, "", "devmgmt.msc"},
        {"任务计划程序", "管理计划任务和自动触发项", "schedule", 1, ToolOpen::Program, "control.exe", "schedtasks"},
        {"环境变量", "编辑用户与系统环境变量", "env", 0, ToolOpen::Program, "rundll32.exe", "sysdm.cpl,EditEnvironmentVariables"},
    }};
    return kTools;
}

// clang-format on

}  // namespace brenvo
