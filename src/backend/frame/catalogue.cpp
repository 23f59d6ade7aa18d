// The fixed data. The tables stay one entry a line, so they are left out of
// the automatic formatting.
#include "backend/frame/catalogue.h"

#include "core/app_state.h"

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

const std::array<RepairActionEntry, kRepairActionCount>& repair_catalogue() {
    static const std::array<RepairActionEntry, kRepairActionCount> kActions = {{
        {"dns_flush", "清理 DNS 缓存", "刷新本机 DNS 缓存，适合解析异常", "server", 1,
         "将立即清空本机 DNS 解析缓存，不会修改网卡 DNS 服务器设置。",
         "域名会重新向当前 DNS 服务器发起解析。遇到旧缓存导致的网站打不开、跳错站、更新服务器解析异常时，通常会恢复正常。",
         "执行过程很快，通常不会断网。首次访问网站或软件服务时可能会慢一瞬，因为需要重新解析域名。",
         "一般不需要管理员权限；如果当前程序权限不足，系统可能会拒绝执行。"},
        {"winsock_reset", "重置 Winsock", "修复网络套接字栈相关问题", "nodes", 2,
         "将重置 Windows 套接字目录，清除网络栈里可能损坏的 Socket / LSP 配置。",
         "适合代理残留、抓包工具卸载不干净、网卡正常但程序都无法联网这类问题。",
         "执行后当前网络连接可能短暂波动；很多情况下需要重启电脑后才会完全生效。",
         "建议使用管理员权限；执行前最好保存正在下载、远程桌面或在线会议中的任务。"},
        {"ip_reset", "重置 IP 协议", "重建 IP 配置和协议栈", "globe", 2,
         "将重建 TCP/IP 协议栈，并重置部分网络接口相关配置。",
         "适合 DHCP、网关、地址分配异常，或网络配置被软件改乱后的恢复。",
         "执行后网卡可能短暂掉线，部分静态 IP、手动路由或自定义网络参数可能需要重新设置。",
         "需要管理员权限；如果你依赖固定 IP、代理链路或远程连接，建议先确认影响。"},
        {"sfc", "系统文件检查", "运行 SFC 扫描系统文件", "shield", 0,
         "将运行 SFC 扫描系统受保护文件，并尝试自动修复损坏项。",
         "适合系统组件缺失、命令报错、资源管理器异常、某些 Windows 功能打不开等问题。",
         "过程可能持续较久，占用磁盘和 CPU；扫描期间界面可能卡顿，但不会主动断网。",
         "建议管理员权限；执行完成后请查看结果，部分修复需要重启后才会完全生效。"},
        {"dism", "系统映像修复", "使用 DISM 修复系统映像", "wrench", 0,
         "将使用 DISM 检查并修复 Windows 组件存储，给 SFC 和系统更新提供干净映像来源。",
         "适合 SFC 无法修复、更新组件损坏、系统映像不一致等更深层问题。",
         "过程通常比 SFC 更久，可能联网下载修复源，期间磁盘、CPU 和网络占用会升高。",
         "需要管理员权限；如果网络较差或系统损坏较重，执行时间会明显变长。"},
        {"arp_flush", "清理 ARP 缓存", "刷新局域网地址解析记录", "refresh", 1,
         "将清空本机保存的局域网地址解析记录，不会修改网卡参数。",
         "适合网关 MAC 记录异常、局域网设备更换后访问异常、地址冲突排查。",
         "执行后局域网连接会重新学习设备地址，首次访问局域网设备可能慢一瞬，一般不会断网。",
         "通常不需要重启；如果问题不在局域网 ARP 层，这项不会带来明显变化。"},
        {"proxy_reset", "重置系统代理", "清空 WinHTTP 和系统代理残留", "server", 1,
         "将清空 WinHTTP 和当前用户系统代理设置，并移除自动代理脚本地址。",
         "适合代理软件卸载残留、浏览器能开但更新或登录失败、系统级联网走错代理的情况。",
         "执行后当前连接可能短暂重建；如果你本来就在使用代理、VPN、抓包或企业内网 PAC，需要重新配置这些软件。",
         "建议管理员权限；企业环境或受管设备可能会被策略再次下发代理。"},
        {"firewall_reset", "重置防火墙规则", "把 Windows 防火墙规则恢复默认", "shield", 0,
         "将 Windows 防火墙规则恢复为系统默认状态，自定义入站和出站放行规则会被清空。",
         "适合端口被错误拦截、某些程序突然无法联网、历史残留规则过多导致冲突的情况。",
         "执行后部分软件第一次联网时会重新弹出放行提示；你手工添加的规则需要重新配置。",
         "需要管理员权限；如果电脑依赖远程桌面、共享、开发端口或企业规则，执行前请确认影响。"},
        {"ip_renew", "续租 IP 地址", "释放并重新获取 DHCP 地址", "globe", 2,
         "将先释放当前 DHCP 地址，再重新向网络请求新的 IP 配置。",
         "适合获取不到地址、网关或 DNS 下发异常、从一个网络切到另一个网络后配置没有刷新的情况。",
         "执行期间网络会短暂中断，正在下载、远程桌面、会议和游戏连接可能掉线；成功后 IP、网关或 DNS 可能变化。",
         "建议在本地操作时执行；如果你正通过远程方式控制这台电脑，可能会被断开。"},
        {"adapter_restart", "重置网络适配器", "重启当前在线网卡，修复已连无网", "nodes", 2,
         "将重启当前在线网卡，相当于把网卡断开后重新启用一次。",
         "适合已连接但无数据、网卡状态卡死、切换网络后网卡没有恢复正常的情况。",
         "执行时会立即短暂断网，几秒后自动恢复；基于当前连接的远程桌面、下载和视频会议会被中断。",
         "建议管理员权限；无线网卡重启后可能需要几秒重新连接到 Wi‑Fi。"},
        {"icon_cache_rebuild", "重建图标缓存", "清理图标和缩略图缓存并重启桌面", "refresh", 1,
         "将关闭资源管理器，清理图标与缩略图缓存文件，然后重新启动桌面进程。",
         "适合桌面图标白块、图标错乱、缩略图不刷新、文件图标显示异常。",
         "执行时桌面、任务栏和文件夹窗口会短暂消失再恢复，这是正常现象；未保存的资源管理器窗口状态可能丢失。",
         "一般不需要重启系统；建议先保存正在操作的文件夹位置和未完成的复制任务。"},
        {"explorer_restart", "重启资源管理器", "修复任务栏、桌面和开始菜单卡死", "wrench", 1,
         "将结束并重新启动 Windows 资源管理器进程。",
         "适合任务栏卡死、开始菜单无响应、桌面不刷新、右键菜单异常。",
         "执行时桌面和任务栏会瞬间消失后恢复；打开的资源管理器窗口会被关闭。",
         "一般几秒内恢复；它不会修复系统文件，只是重启桌面外壳。"},
        {"windows_update_reset", "重置更新组件", "清理 Windows Update 下载缓存和服务状态", "refresh", 0,
         "将停止更新相关服务，重命名 SoftwareDistribution 和 catroot2 缓存目录，再重新启动服务。",
         "适合 Windows Update 下载卡住、更新反复失败、更新数据库损坏。",
         "系统会丢弃旧的更新缓存并重新生成，之后首次检查更新会比平时慢；正在进行的更新任务会被中断。",
         "需要管理员权限；执行后建议再次手动检查更新，必要时可重启一次系统。"},
        {"time_resync", "修复时间同步", "启动时间服务并重新同步系统时间", "server", 1,
         "将启动 Windows 时间服务并强制重新同步系统时间。",
         "适合证书报错、网页登录异常、系统时间漂移、因为时间错误导致的安全连接失败。",
         "执行后系统时间可能立即跳变到正确值；如果你依赖精确计时或日志排查，要注意时间会被校正。",
         "建议管理员权限；如果当前网络无法访问时间服务器，同步可能失败。"},
        {"spooler_reset", "重置打印后台服务", "清空卡住的打印队列并重启打印服务", "refresh", 1,
         "将停止打印后台处理服务，清空打印队列目录，然后重新启动打印服务。",
         "适合打印任务卡住、任务删不掉、打印机一直显示正在打印或队列异常堆积。",
         "执行后当前挂起的打印任务会被清空；正在打印的作业会中断，之后需要重新发送打印。",
         "需要管理员权限；如果你正有重要打印任务，请先确认是否允许清空队列。"},
        {"hosts_restore", "恢复 Hosts 默认状态", "备份当前 hosts 并恢复默认映射", "hosts", 0,
         "将备份当前 hosts 文件，然后写回默认 localhost 映射内容。",
         "适合 hosts 被广告软件、加速器、代理工具或手工修改后导致部分网站和服务无法正常访问。",
         "执行后依赖 hosts 自定义映射的网站、开发域名或内网地址会失效；默认公网访问通常会恢复正常。",
         "需要管理员权限；如果你本机有开发环境、自定义域名或公司内网映射，请先确认是否要保留。"},
        {"disk_scan", "检查磁盘错误", "在线扫描系统盘文件系统错误", "shield", 0,
         "将对系统盘执行在线 CHKDSK 扫描，检查文件系统和元数据错误。",
         "适合磁盘告警、系统卡顿、文件读写异常、目录结构报错或怀疑文件系统损坏时排查。",
         "扫描期间磁盘占用会升高，可能持续一段时间；如果发现更深层问题，系统可能提示下次重启时继续修复。",
         "建议在磁盘空闲时执行；它优先做在线扫描，不会立刻重启电脑，但耗时可能较长。"},
        {"search_index_reset", "重建搜索索引", "删除旧索引数据库并重新建立搜索", "refresh", 1,
         "将停止 Windows Search 服务，重命名当前索引数据库目录，然后重新启动服务。",
         "适合开始菜单搜不到内容、资源管理器搜索结果异常、搜索结果长期不更新等问题。",
         "执行后搜索会从头重建索引；一段时间内搜索速度会变慢，磁盘和 CPU 占用可能上升。",
         "需要管理员权限；如果你的索引库很大，后台重建可能持续较久。"},
        {"store_repair", "修复 Store / UWP", "重置商店缓存并重新注册商店组件", "panel", 0,
         "将尝试重新注册 Microsoft Store、购买组件和应用安装器，并重置商店缓存。",
         "适合 Microsoft Store 打不开、下载失败、安装按钮无响应，或部分 UWP 应用无法正常启动。",
         "执行时商店相关窗口可能被关闭；修复完成后首次打开商店可能较慢，部分应用需要再次登录或重新同步。",
         "建议管理员权限；如果系统已经精简掉商店组件，某些注册步骤可能会被跳过。"},
        {"file_assoc_reset", "修复文件关联", "恢复 .exe/.lnk/.bat/.cmd 等基础关联", "panel", 2,
         "将恢复常见可执行文件、快捷方式和脚本文件的基础打开关联，并清理相关 UserChoice 覆盖。",
         "适合 .exe 打不开、快捷方式失效、批处理脚本被错误软件接管，或打开方式被改乱后的恢复。",
         "执行后常见系统文件类型会回到默认行为；你为这些类型手工设置的自定义打开方式可能被清掉。",
         "建议管理员权限；它只恢复基础系统关联，不会帮你重设图片、视频这类普通文档的首选程序。"},
        {"power_plan_reset", "重置电源计划", "恢复默认电源方案和策略", "refresh", 1,
         "将恢复 Windows 默认电源方案，并移除当前自定义电源计划配置。",
         "适合电源策略被软件改乱、待机异常、风扇策略异常、性能和续航表现反常等情况。",
         "执行后节能、高性能等方案会回到系统默认值；你手工调过的休眠、屏幕关闭和处理器策略需要重新设置。",
         "建议先记下自己当前的个性化电源设置；这项会覆盖自定义电源计划。"},
        {"perf_counter_reset", "重建性能计数器", "恢复性能监控和任务管理器采样计数器", "panel", 0,
         "将重建 Windows 性能计数器，并重新同步 WMI 性能数据。",
         "适合任务管理器性能图为空、监控工具读不到指标、PerfMon 计数器损坏或采样异常。",
         "执行期间相关监控数据可能短暂为空；重建完成后通常需要等待一会儿数据重新采样。",
         "需要管理员权限；如果第三方监控软件也注册了计数器，修复后建议重新打开这些软件验证。"},
        {"audio_reset", "重置音频服务", "重启 Windows 音频和终结点服务", "refresh", 1,
         "将重启 Windows Audio 和 Audio Endpoint Builder 等核心音频服务。",
         "适合系统突然没声音、音量图标异常、声卡正常但应用无声、切换耳机或音箱后不出声。",
         "执行时正在播放的声音会被打断，声音设备会短暂重新初始化，几秒后通常会恢复。",
         "建议先关闭占用音频设备的播放器、会议软件或录音软件；个别驱动异常场景可能还需要重启电脑。"},
        {"rdp_reset", "重置远程桌面服务", "重启远程桌面相关服务和会话组件", "server", 2,
         "将重启远程桌面服务、会话环境和用户模式远程桌面组件。",
         "适合远程桌面无法连接、连接后黑屏、授权异常、会话组件卡死等问题。",
         "执行时现有远程桌面连接会被立即断开；本机服务恢复后才能重新连接。",
         "如果你当前就是通过远程桌面操作这台机器，执行后会立刻掉线；建议本地执行或确保有人在现场。"},
        {"bluetooth_reset", "修复蓝牙服务", "重启蓝牙核心和用户态服务", "nodes", 1,
         "将重启蓝牙核心服务和当前用户的蓝牙会话服务。",
         "适合蓝牙开关失灵、设备搜不到、已配对设备无法连接、蓝牙耳机状态卡住。",
         "执行时蓝牙设备会短暂断开，耳机、鼠标、键盘等蓝牙外设会在几秒后重新连接。",
         "如果你当前主要依赖蓝牙键鼠操作，请先准备有线输入设备，避免短时间无法操作。"},
        {"network_discovery_reset", "重置网络发现服务", "恢复网络发现和共享相关后台服务", "globe", 0,
         "将重启网络发现、功能发现和 UPnP 相关服务，并恢复常见共享发现所需的基础状态。",
         "适合局域网看不到其他电脑、共享设备发现失败、网络邻居空白、投屏或 UPnP 设备发现异常。",
         "执行时相关服务会短暂重启，局域网设备列表可能需要重新刷新后才会恢复显示。",
         "需要管理员权限；如果公司网络策略禁止网络发现，这项可能只能部分生效。"},
        {"shell_reset", "重置任务栏和开始菜单", "重启开始菜单、外壳体验和搜索相关进程", "panel", 1,
         "将结束并重启开始菜单、Shell Experience、搜索宿主和资源管理器相关进程。",
         "适合开始菜单打不开、任务栏无响应、搜索框卡死、通知区域异常或界面不刷新。",
         "执行时桌面、任务栏、开始菜单和搜索会短暂消失后恢复；打开的资源管理器窗口会被关闭。",
         "一般几秒内会自动恢复；建议先保存正在拖拽、复制或整理中的文件窗口操作。"},
        {"usb_device_rescan", "重置 USB / 设备枚举", "重新扫描硬件设备并恢复设备安装相关服务", "nodes", 1,
         "将启动或重启设备安装相关服务，并触发系统重新扫描当前硬件设备树。",
         "适合 USB 设备插入没反应、设备管理器残留异常项、外设识别慢、设备切换后枚举状态卡住等情况。",
         "执行时系统会重新扫描硬件，USB 设备、读卡器、打印机或声卡等可能短暂重新识别；设备列表刷新期间可能闪动一下。",
         "建议管理员权限；这项主要修复设备枚举和安装状态，不会替你安装缺失的第三方驱动。"},
        {"shared_printer_repair", "共享打印修复", "恢复网络共享打印相关服务并刷新打印环境", "server", 0,
         "将重启打印后台、文件共享和网络发现相关服务，并清理卡住的打印队列文件。",
         "适合局域网共享打印机连不上、网络打印任务发不出去、共享打印机状态异常、打印队列长期卡住。",
         "执行后当前挂起的打印任务会被清空，网络共享和打印服务会短暂重启；共享打印机列表可能需要重新刷新后恢复。",
         "需要管理员权限；如果你正有重要打印作业，请先确认是否允许清空当前打印队列。"},
        {"installer_repair", "Windows Installer 修复", "重新注册 MSI 安装服务并重启安装器", "panel", 1,
         "将重新注册 Windows Installer 组件，并重启 MSI 安装服务。",
         "适合 `.msi` 安装包打不开、安装器报服务不可用、卸载或修复程序时提示 Windows Installer 异常。",
         "执行期间安装服务会短暂重置，正在进行的 MSI 安装或卸载任务可能被打断；完成后通常需要重新执行安装程序。",
         "建议在没有安装任务进行时执行；这项只修复系统安装器，不会清理某个软件自身的残留。"},
        {"font_cache_rebuild", "字体缓存重建", "清理系统字体缓存并重启桌面进程", "refresh", 1,
         "将停止字体缓存服务，删除损坏的字体缓存文件，并重新启动资源管理器。",
         "适合系统字体显示发虚、乱码、字体替换异常、部分界面文字不刷新、安装新字体后显示不正常。",
         "执行时桌面和任务栏会短暂消失后恢复，字体缓存会重新生成；首次打开某些应用时可能比平时稍慢。",
         "需要管理员权限；如果问题来自第三方字体文件本身，这项只能恢复缓存，不会修复损坏字体。"},
        {"wmi_repair", "WMI 仓库修复", "校验并修复 WMI 仓库与系统管理服务", "shield", 0,
         "将校验 WMI 仓库一致性，并尝试修复仓库和系统管理组件状态。",
         "适合任务管理器硬件信息异常、系统信息读不全、监控工具报 WMI 错误、脚本查询系统状态失败等情况。",
         "执行期间部分硬件信息、性能监控或管理查询可能短暂为空；修复后这些数据会逐步恢复正常。",
         "需要管理员权限；如果仓库损坏较重，修复后建议重启电脑，再重新验证监控、硬件信息和管理工具。"},
        {"bits_repair", "BITS 下载服务修复", "重置后台智能传输服务和下载队列", "server", 0,
         "将停止并重置 BITS 后台下载服务，清理损坏的下载队列数据库。",
         "适合 Windows Update 下载卡住、商店更新不动、Office 或系统后台下载反复失败的情况。",
         "执行后正在进行的系统后台下载会被中断并重新排队；之后首次再次检查更新可能比平时慢。",
         "需要管理员权限；如果你正在下载系统更新、商店应用或 Office 组件，这些任务会被重置后重新开始。"},
        {"usb_storage_restore", "恢复 USB 存储支持", "恢复 U 盘和移动硬盘相关驱动启动配置", "nodes", 2,
         "将恢复 USB 存储类驱动和常见可移动存储策略，重新允许系统识别 U 盘、移动硬盘等设备。",
         "适合 U 盘插入无反应、被软件或策略禁用、设备管理器正常但存储设备不显示盘符等情况。",
         "执行后已插入的 U 盘、移动硬盘可能短暂重新识别；如果之前被禁用，通常需要重新插拔一次设备。",
         "需要管理员权限；如果公司策略明确禁用了可移动存储，这项可能会被组策略再次覆盖。"},
        {"clipboard_repair", "剪贴板功能修复", "重启剪贴板与复制粘贴相关服务和进程", "panel", 1,
         "将重启剪贴板用户服务、远程剪贴板进程和文本输入桥接进程。",
         "适合复制粘贴失灵、剪贴板历史打不开、远程桌面复制粘贴异常、不同应用之间无法传递文本图片等问题。",
         "执行时剪贴板服务会短暂重启，剪贴板历史可能暂时清空；几秒后复制粘贴功能通常会恢复。",
         "一般不需要重启系统；如果问题来自某个特定软件长期占用剪贴板，仍建议关闭那个软件后再试。"},
        {"autoplay_repair", "自动播放修复", "恢复插入设备自动播放和硬件检测能力", "refresh", 1,
         "将恢复自动播放相关策略，启动硬件检测服务，并重新启用常见设备插入提示。",
         "适合 U 盘、存储卡、手机接入后不弹出、自动播放被关闭、插入设备后系统没有任何提示等情况。",
         "执行后自动播放设置会恢复到允许状态；通常需要重新插拔一次设备，新的提示或行为才会出现。",
         "需要管理员权限；如果你之前故意关闭了自动播放，执行后这项设置会被重新开启。"},
    }};
    return kActions;
}

// clang-format on

namespace {
struct PageText {
    std::string_view title, subtitle;
};
// In Page order.
constexpr std::array<PageText, 10> kPageTexts = {{
    {"概览", "系统状态与关键指标"},
    {"内存", "内存与性能状态"},
    {"快捷入口", "常用位置与系统工具"},
    {"清理加速", "缓存清理与空间释放"},
    {"软件卸载", "软件查看与安全卸载"},
    {"系统修复", "系统与网络故障修复"},
    {"网络诊断", "网络诊断与测速优化"},
    {"DNS 优选", "DNS 切换与网络应用"},
    {"日志", "操作记录与执行结果"},
    {"设置", "启动项与使用偏好"},
}};
static_assert(kPageTexts.size() == static_cast<std::size_t>(Page::Settings) + 1, "one text per page");

const PageText& page_text(Page p) {
    auto i = static_cast<std::size_t>(p);
    return i < kPageTexts.size() ? kPageTexts[i] : kPageTexts[0];
}
}  // namespace

std::string_view page_title(Page p) {
    return page_text(p).title;
}

std::string_view page_subtitle(Page p) {
    return page_text(p).subtitle;
}

std::vector<DiagnosisItem> initial_diagnosis_items() {
    struct Row {
        const char *id, *name, *description, *icon, *repair_label, *repair_action;
        int group;
    };
    static constexpr Row kRows[] = {
        {"adapter", "网络适配器", "检测当前是否存在已连接的有线或无线网卡", "nodes", "重启网卡",
         "adapter_restart", 2},
        {"ip_config", "IP 地址配置", "检测在线网卡是否已获取 IPv4 地址和基础配置", "globe", "续租 IP",
         "ip_renew", 2},
        {"gateway", "默认网关", "检测默认网关配置，并确认本机可访问网关", "server", "刷新配置", "ip_renew",
         1},
        {"dns", "DNS 解析", "检测域名解析是否可用，排查 DNS 缓存或解析异常", "server", "清理 DNS",
         "dns_flush", 0},
        {"internet", "外网连通性", "检测到公共 DNS 节点的基础连通性和延迟", "globe", "重置网络栈",
         "winsock_reset", 1},
        {"proxy", "系统代理", "检测系统代理和 WinHTTP 代理残留，避免联网走错代理", "shield", "重置代理",
         "proxy_reset", 3},
    };
    std::vector<DiagnosisItem> items;
    for (const Row& r : kRows) {
        DiagnosisItem it;
        it.id = r.id;
        it.name = r.name;
        it.description = r.description;
        it.icon = r.icon;
        it.repair_label = r.repair_label;
        it.repair_action = std::string(r.repair_action);
        it.group = r.group;
        it.state = kDiagnosisUnchecked;
        it.status_text = "待检测";
        it.detail = "点击开始诊断后会逐项检查。";
        items.push_back(std::move(it));
    }
    return items;
}

std::string_view diagnosis_state_word(std::uint32_t state) {
    static constexpr std::array<std::string_view, 6> kWords = {"待检测", "检测中", "正常",
                                                               "异常",   "修复中", "已修复"};
    return state < kWords.size() ? kWords[state] : std::string_view{};
}

const std::vector<DnsResolver>& dns_resolver_table() {
    static const std::vector<DnsResolver> kTable = {
        {"阿里公共 DNS", "223.5.5.5", "223.6.6.6", "server", 0},
        {"腾讯 DNSPod", "119.29.29.29", "182.254.116.116", "server", 1},
        {"百度公共 DNS", "180.76.76.76", "180.76.76.76", "globe", 2},
        {"114 DNS", "114.114.114.114", "114.114.115.115", "server", 1},
        {"CNNIC SDNS", "1.2.4.8", "210.2.4.8", "nodes", 0},
        {"OneDNS", "117.50.11.11", "117.50.22.22", "shield", 2},
        {"Cloudflare", "1.1.1.1", "1.0.0.1", "globe", 0},
        {"Google DNS", "8.8.8.8", "8.8.4.4", "globe", 3},
        {"Quad9", "9.9.9.9", "149.112.112.112", "shield", 1},
        {"OpenDNS", "208.67.222.222", "208.67.220.220", "nodes", 4},
    };
    return kTable;
}

std::vector<DnsBenchmarkRow> init_dns_test_rows() {
    std::vector<DnsBenchmarkRow> rows;
    for (const DnsResolver& r : dns_resolver_table()) {
        DnsBenchmarkRow row;
        row.name = r.name;
        row.primary = r.primary;
        row.secondary = r.secondary;
        row.status_text = "待测速";
        row.detail = "点击批量测速后检测解析速度";
        row.icon = r.icon;
        row.state = kDnsUntested;
        row.accent = r.accent;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::span<const NetworkReportField> network_report_fields() {
    using R = NetworkInfoReport;
    // clang-format off
    static constexpr NetworkReportField kFields[] = {
        // key, member, after a read that gave none, before the first read, after a failed read
        {"status", &R::status, "网络状态未知", "尚未读取", "读取失败", false},
        {"summary", &R::summary, "已读取当前网络信息", "打开网络信息后会自动读取当前网卡、内网 IP、DNS 与公网地址。", "无法读取当前网络信息：", true},
        {"adapter_name", &R::adapter_name, "未知接口", "尚未读取", "读取失败", false},
        {"adapter_type", &R::adapter_type, "未知类型", "未知类型", "未知类型", false},
        {"link_speed", &R::link_speed, "未检测到", "未检测到", "未检测到", false},
        {"profile", &R::profile, "未识别网络配置文件", "未识别网络配置文件", "未识别网络配置文件", false},
        {"ipv4", &R::ipv4, "未分配", "未获取", "未获取", false},
        {"ipv6", &R::ipv6, "未分配", "未获取", "未获取", false},
        {"internal_ip", &R::internal_ip, "未分配", "未分配", "未分配", false},
        {"gateway", &R::gateway, "未配置", "未配置", "未配置", false},
        {"dns_servers", &R::dns_servers, "自动获取或未检测到", "自动获取或未检测到", "自动获取或未检测到", false},
        {"public_ip", &R::public_ip, "未获取", "未获取", "未获取", false},
        {"mac_address", &R::mac_address, "未检测到", "未检测到", "未检测到", false},
        {"wifi_info", &R::wifi_info, "当前接口不是 Wi-Fi", "当前接口不是 Wi-Fi", "当前接口不是 Wi-Fi", false},
        {"refreshed_at", &R::refreshed_at, "", "尚未刷新", "读取失败", false},
    };
    // clang-format on
    // A field added to the report without its row here would be read,
    // placeheld and failed by nothing.
    static_assert(sizeof(R) == std::size(kFields) * sizeof(std::string), "every report field has its row");
    return kFields;
}

NetworkInfoReport network_report_placeholder() {
    NetworkInfoReport r;
    for (const NetworkReportField& f : network_report_fields()) r.*f.member = std::string(f.unread);
    return r;
}

void fill_fixed_rows(AppState& s) {
    s.network_report = network_report_placeholder();
    s.diagnosis_items = initial_diagnosis_items();
    s.dns_rows = init_dns_test_rows();
}

}  // namespace brenvo
