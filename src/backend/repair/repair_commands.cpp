// The command table of the repair actions.
//
// Conventions of the scripts: "-ErrorAction Stop" marks a step whose failure
// ends the repair, "-ErrorAction SilentlyContinue" one whose failure is
// skipped. Restart-ServiceOrStart restarts a running service with force and
// starts a stopped one. Time stamps are local time as yyyyMMddHHmmss. Paths are formed
// before anything is stopped, so that a missing variable fails the repair
// while the desktop and the services still run.
//
// Counts and names of removed items only take the items that are gone
// afterwards: a file in use survives its removal with the error ignored, and
// counting it would report it as cleaned.
#include "backend/repair/repair_commands.h"

namespace brenvo {
namespace {

using Kind = RepairCommandKind;

constexpr std::string_view kScriptHelpers = R"ps(function Invoke-Tool {
    param([string]$File, [string[]]$Arguments = @())
    $lines = & $File @Arguments 2>&1 | ForEach-Object { "$_" }
    [pscustomobject]@{ Code = $LASTEXITCODE; Text = ($lines -join "`n").Trim() }
}
function Assert-Tool {
    param($Result, [int]$Highest = 0)
    if ($Result.Code -lt 0 -or $Result.Code -gt $Highest) {
        if ($Result.Text) { throw $Result.Text }
        throw "命令执行失败，退出码 $($Result.Code)"
    }
    $Result.Text
}
function Restart-ServiceOrStart {
    param($Service, [string]$StartErrors = 'Stop')
    if ($Service.Status -eq 'Running') {
        Restart-Service -InputObject $Service -Force -ErrorAction Stop
    } else {
        Start-Service -InputObject $Service -ErrorAction $StartErrors
    }
}
try {
)ps";

constexpr std::string_view kScriptCatch = R"ps(
} catch {
    [Console]::Error.WriteLine($_.Exception.Message)
    exit 1
})ps";

constexpr std::string_view kProxyReset =
    R"ps($key = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
if (-not (Test-Path -LiteralPath $key)) { New-Item -Path $key -Force -ErrorAction Stop | Out-Null }
Assert-Tool (Invoke-Tool 'netsh' @('winhttp', 'reset', 'proxy')) | Out-Null
Set-ItemProperty -LiteralPath $key -Name 'ProxyEnable' -Value 0 -Type DWord -ErrorAction Stop
foreach ($name in 'ProxyServer', 'ProxyOverride', 'AutoConfigURL') {
    Remove-ItemProperty -LiteralPath $key -Name $name -ErrorAction SilentlyContinue
}
'系统代理已重置')ps";

constexpr std::string_view kAdapterRestart =
    R"ps($up = @(Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object { $_.Status -eq 'Up' })
$targets = @($up | Where-Object { $_.HardwareInterface })
if ($targets.Count -eq 0) { $targets = $up }
if ($targets.Count -eq 0) { throw '未检测到在线网卡' }
if (-not (Get-Command -Name 'Restart-NetAdapter' -ErrorAction SilentlyContinue)) {
    throw '当前系统不支持 Restart-NetAdapter'
}
foreach ($adapter in $targets) {
    Restart-NetAdapter -InputObject $adapter -Confirm:$false -ErrorAction Stop
}
'已重置网卡：' + (($targets | ForEach-Object { $_.Name }) -join '、'))ps";

constexpr std::string_view kIconCacheRebuild = R"ps($local = $env:LOCALAPPDATA
$explorerCache = Join-Path $local 'Microsoft\Windows\Explorer'
Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
Start-Sleep -Milliseconds 800
$items = @(
    Get-ChildItem -LiteralPath $local -Filter 'IconCache.db' -Force -ErrorAction SilentlyContinue
    Get-ChildItem -LiteralPath $explorerCache -Filter 'iconcache*' -Force -ErrorAction SilentlyContinue
    Get-ChildItem -LiteralPath $explorerCache -Filter 'thumbcache*' -Force -ErrorAction SilentlyContinue
)
$removed = 0
foreach ($item in $items) {
    Remove-Item -LiteralPath $item.FullName -Force -ErrorAction SilentlyContinue
    if (-not (Test-Path -LiteralPath $item.FullName)) { $removed++ }
}
Start-Process -FilePath 'explorer.exe'
"已清理图标与缩略图缓存文件 $removed 个")ps";

constexpr std::string_view kExplorerRestart =
    R"ps(Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
Start-Sleep -Milliseconds 600
Start-Process -FilePath 'explorer.exe'
'资源管理器已重启')ps";

constexpr std::string_view kWindowsUpdateReset = R"ps($services = 'wuauserv', 'bits', 'cryptsvc', 'msiserver'
$distribution = Join-Path $env:SystemRoot 'SoftwareDistribution'
$catroot = Join-Path $env:SystemRoot 'System32\catroot2'
foreach ($name in $services) {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if ($service -and $service.Status -ne 'Stopped') {
        Stop-Service -InputObject $service -Force -ErrorAction Stop
    }
}
Start-Sleep -Seconds 1
$stamp = Get-Date -Format 'yyyyMMddHHmmss'
if (Test-Path -LiteralPath $distribution) {
    Rename-Item -LiteralPath $distribution -NewName "SoftwareDistribution.bak.$stamp" -ErrorAction Stop
}
if (Test-Path -LiteralPath $catroot) {
    Rename-Item -LiteralPath $catroot -NewName "catroot2.bak.$stamp" -ErrorAction Stop
}
foreach ($name in $services) { Start-Service -Name $name -ErrorAction SilentlyContinue }
'Windows Update 组件已重置')ps";

constexpr std::string_view kTimeResync = R"ps(Start-Service -Name 'w32time' -ErrorAction SilentlyContinue
Assert-Tool (Invoke-Tool 'w32tm' @('/resync', '/force')))ps";

constexpr std::string_view kSpoolerReset = R"ps($queue = Join-Path $env:SystemRoot 'System32\spool\PRINTERS'
Stop-Service -Name 'Spooler' -Force -ErrorAction Stop
Start-Sleep -Milliseconds 800
$removed = 0
foreach ($item in @(Get-ChildItem -LiteralPath $queue -Force -ErrorAction SilentlyContinue)) {
    Remove-Item -LiteralPath $item.FullName -Force -Recurse -ErrorAction SilentlyContinue
    if (-not (Test-Path -LiteralPath $item.FullName)) { $removed++ }
}
Start-Service -Name 'Spooler' -ErrorAction Stop
"打印后台服务已重置，清理队列文件 $removed 个")ps";

constexpr std::string_view kHostsRestore =
    R"ps($hosts = Join-Path $env:SystemRoot 'System32\drivers\etc\hosts'
if (-not (Test-Path -LiteralPath $hosts -PathType Leaf)) { throw '未找到 hosts 文件' }
$backup = $hosts + '.bak.' + (Get-Date -Format 'yyyyMMddHHmmss')
if (Test-Path -LiteralPath $backup) { throw "备份文件已存在：$backup" }
Copy-Item -LiteralPath $hosts -Destination $backup -ErrorAction Stop
$lines = @(
    '# Copyright (c) 1993-2009 Microsoft Corp.',
    '# Restored by Brenvo.',
    '',
    '127.0.0.1 localhost',
    '::1 localhost'
)
Set-Content -LiteralPath $hosts -Value $lines -Encoding Ascii -ErrorAction Stop
"hosts 已恢复默认内容，备份文件：$backup")ps";

constexpr std::string_view kDiskScan = R"ps($drive = $env:SystemDrive
if (-not $drive) { $drive = 'C:' }
Assert-Tool (Invoke-Tool 'cmd' @('/c', "chkdsk $drive /scan")) -Highest 1)ps";

constexpr std::string_view kSearchIndexReset =
    R"ps($index = Join-Path $env:ProgramData 'Microsoft\Search\Data\Applications\Windows'
$backupName = 'Windows.bak.' + (Get-Date -Format 'yyyyMMddHHmmss')
Stop-Service -Name 'WSearch' -Force -ErrorAction Stop
Start-Sleep -Seconds 1
if (Test-Path -LiteralPath $index) { Rename-Item -LiteralPath $index -NewName $backupName -ErrorAction Stop }
New-Item -ItemType Directory -Path $index -Force -ErrorAction Stop | Out-Null
Start-Service -Name 'WSearch' -ErrorAction Stop
"搜索索引已重建，原索引目录备份为 $backupName")ps";

constexpr std::string_view kStoreRepair = R"ps($notes = New-Object System.Collections.Generic.List[string]
foreach ($name in 'Microsoft.WindowsStore', 'Microsoft.StorePurchaseApp', 'Microsoft.DesktopAppInstaller') {
    foreach ($package in @(Get-AppxPackage -AllUsers -Name $name -ErrorAction SilentlyContinue)) {
        if (-not $package.InstallLocation) { continue }
        $manifest = Join-Path $package.InstallLocation 'AppxManifest.xml'
        if (-not (Test-Path -LiteralPath $manifest)) { continue }
        Add-AppxPackage -DisableDevelopmentMode -Register $manifest -ErrorAction Stop
        $notes.Add("已重新注册 $name")
    }
}
try {
    Start-Process -FilePath 'wsreset.exe' -WindowStyle Hidden -Wait -ErrorAction Stop
    $notes.Add('已重置 Microsoft Store 缓存')
} catch {
    $notes.Add('缓存重置跳过：' + $_.Exception.Message)
}
if ($notes.Count -eq 0) { throw '未找到可修复的 Store / UWP 组件' }
$notes -join "`n")ps";

constexpr std::string_view kFileAssocReset =
    R"ps(foreach ($extension in '.exe', '.lnk', '.bat', '.cmd', '.com', '.msc', '.msi') {
    $choice = "HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts\$extension\UserChoice"
    Remove-Item -LiteralPath $choice -Recurse -Force -ErrorAction SilentlyContinue
}
$commands = @(
    'assoc .exe=exefile',
    'ftype exefile="%1" %*',
    'assoc .lnk=lnkfile',
    'assoc .bat=batfile',
    'ftype batfile="%1" %*',
    'assoc .cmd=cmdfile',
    'ftype cmdfile="%1" %*',
    'assoc .com=comfile',
    'ftype comfile="%1" %*',
    'assoc .msc=mscfile',
    'assoc .msi=Msi.Package'
)
foreach ($command in $commands) {
    Assert-Tool (Invoke-Tool 'cmd' @('/c', $command)) | Out-Null
}
'常见文件关联已恢复')ps";

constexpr std::string_view kPerfCounterReset =
    R"ps(Assert-Tool (Invoke-Tool 'cmd' @('/c', 'lodctr /r')) | Out-Null
Assert-Tool (Invoke-Tool 'cmd' @('/c', 'winmgmt /resyncperf')) | Out-Null
'性能计数器已重建')ps";

constexpr std::string_view kAudioReset = R"ps($names = New-Object System.Collections.Generic.List[string]
foreach ($name in 'AudioEndpointBuilder', 'Audiosrv') {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if (-not $service) { continue }
    Restart-ServiceOrStart $service
    $names.Add($name)
}
if ($names.Count -eq 0) { throw '未找到可重置的音频服务' }
'音频服务已重置：' + ($names -join '、'))ps";

constexpr std::string_view kRdpReset = R"ps($names = New-Object System.Collections.Generic.List[string]
foreach ($name in 'UmRdpService', 'SessionEnv', 'TermService') {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if (-not $service) { continue }
    Restart-ServiceOrStart $service -StartErrors SilentlyContinue
    $names.Add($name)
}
if ($names.Count -eq 0) { throw '未找到远程桌面相关服务' }
'远程桌面服务已重置：' + ($names -join '、'))ps";

constexpr std::string_view kBluetoothReset =
    R"ps($services = @(Get-Service -ErrorAction SilentlyContinue | Where-Object {
    $_.Name -eq 'bthserv' -or $_.Name -like 'BluetoothUserService*' -or $_.Name -like 'BTAGService*'
})
if ($services.Count -eq 0) { throw '未找到蓝牙服务' }
foreach ($service in $services) {
    Restart-ServiceOrStart $service -StartErrors SilentlyContinue
}
'蓝牙服务已重置：' + (($services | ForEach-Object { $_.Name }) -join '、'))ps";

constexpr std::string_view kNetworkDiscoveryReset =
    R"ps($startup = [ordered]@{ fdPHost = 'Automatic'; FDResPub = 'Automatic'; SSDPSRV = 'Manual'; upnphost = 'Manual' }
$names = New-Object System.Collections.Generic.List[string]
foreach ($entry in $startup.GetEnumerator()) {
    $service = Get-Service -Name $entry.Key -ErrorAction SilentlyContinue
    if (-not $service) { continue }
    Set-Service -Name $entry.Key -StartupType $entry.Value -ErrorAction SilentlyContinue
    Restart-ServiceOrStart $service -StartErrors SilentlyContinue
    $names.Add($entry.Key)
}
if ($names.Count -eq 0) { throw '未找到网络发现相关服务' }
'网络发现服务已重置：' + ($names -join '、'))ps";

constexpr std::string_view kShellReset = R"ps($stopped = New-Object System.Collections.Generic.List[string]
$shellProcesses = 'StartMenuExperienceHost', 'ShellExperienceHost', 'SearchHost', 'SearchApp'
foreach ($process in @(Get-Process -Name $shellProcesses -ErrorAction SilentlyContinue)) {
    Stop-Process -InputObject $process -Force -ErrorAction SilentlyContinue -ErrorVariable failed
    if (-not $failed -and -not $stopped.Contains($process.ProcessName)) { $stopped.Add($process.ProcessName) }
}
Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
Start-Sleep -Milliseconds 800
Start-Process -FilePath 'explorer.exe'
if ($stopped.Count -gt 0) {
    '任务栏和开始菜单相关进程已重启：' + ($stopped -join '、')
} else {
    '任务栏和开始菜单相关进程已重启'
})ps";

constexpr std::string_view kUsbDeviceRescan = R"ps($names = New-Object System.Collections.Generic.List[string]
foreach ($name in 'DeviceInstall', 'DsmSvc') {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if (-not $service) { continue }
    Restart-ServiceOrStart $service -StartErrors SilentlyContinue
    if (-not $names.Contains($name)) { $names.Add($name) }
}
$pnputil = Join-Path $env:WINDIR 'System32\pnputil.exe'
if (-not (Test-Path -LiteralPath $pnputil)) { throw '未找到 pnputil.exe' }
Assert-Tool (Invoke-Tool $pnputil @('/scan-devices')) | Out-Null
if ($names.Count -eq 0) {
    '已触发 USB / 设备重新扫描'
} else {
    'USB / 设备已重新扫描，服务：' + ($names -join '、')
})ps";

constexpr std::string_view kSharedPrinterRepair =
    R"ps($queue = Join-Path $env:WINDIR 'System32\spool\PRINTERS'
$spooler = Get-Service -Name 'Spooler' -ErrorAction SilentlyContinue
if ($spooler) {
    if ($spooler.Status -eq 'Running') { Stop-Service -InputObject $spooler -Force -ErrorAction Stop }
    Get-ChildItem -LiteralPath $queue -Force -ErrorAction SilentlyContinue |
        Remove-Item -Force -Recurse -ErrorAction SilentlyContinue
}
$names = New-Object System.Collections.Generic.List[string]
foreach ($name in 'Spooler', 'LanmanServer', 'fdPHost', 'FDResPub') {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if (-not $service) { continue }
    Set-Service -Name $name -StartupType Automatic -ErrorAction SilentlyContinue
    if ($name -eq 'Spooler') {
        Start-Service -InputObject $service -ErrorAction Stop
    } else {
        Restart-ServiceOrStart $service -StartErrors SilentlyContinue
    }
    if (-not $names.Contains($name)) { $names.Add($name) }
}
if ($names.Count -eq 0) { throw '未找到共享打印相关服务' }
'共享打印环境已修复：' + ($names -join '、'))ps";

constexpr std::string_view kInstallerRepair = R"ps($paths = @(
    (Join-Path $env:WINDIR 'System32\msiexec.exe'),
    (Join-Path $env:WINDIR 'SysWOW64\msiexec.exe')
) | Where-Object { Test-Path -LiteralPath $_ } | Select-Object -Unique
$paths = @($paths)
if ($paths.Count -eq 0) { throw '未找到 msiexec.exe' }
foreach ($path in $paths) {
    foreach ($argument in '/unregister', '/regserver') {
        $process = Start-Process -FilePath $path -ArgumentList $argument -WindowStyle Hidden -Wait -PassThru -ErrorAction Stop
        if ($process.ExitCode -ne 0) { throw "$path $argument 失败，退出码：$($process.ExitCode)" }
    }
}
$service = Get-Service -Name 'msiserver' -ErrorAction SilentlyContinue
if ($service) {
    Set-Service -Name 'msiserver' -StartupType Manual -ErrorAction SilentlyContinue
    Restart-ServiceOrStart $service -StartErrors SilentlyContinue
}
'Windows Installer 已修复')ps";

constexpr std::string_view kFontCacheRebuild =
    R"ps($cacheFolder = Join-Path $env:WINDIR 'ServiceProfiles\LocalService\AppData\Local'
$fontTable = Join-Path $env:WINDIR 'System32\FNTCACHE.DAT'
$services = 'FontCache', 'FontCache3.0.0.0'
foreach ($name in $services) {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if ($service -and $service.Status -eq 'Running') {
        Stop-Service -InputObject $service -Force -ErrorAction Stop
    }
}
$items = @(
    Get-ChildItem -LiteralPath $cacheFolder -Filter 'FontCache*' -Force -ErrorAction SilentlyContinue
    Get-Item -LiteralPath $fontTable -Force -ErrorAction SilentlyContinue
)
$removed = New-Object System.Collections.Generic.List[string]
foreach ($item in $items) {
    Remove-Item -LiteralPath $item.FullName -Force -Recurse -ErrorAction SilentlyContinue
    if (-not (Test-Path -LiteralPath $item.FullName) -and -not $removed.Contains($item.Name)) {
        $removed.Add($item.Name)
    }
}
foreach ($name in $services) { Start-Service -Name $name -ErrorAction SilentlyContinue }
Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
Start-Sleep -Milliseconds 800
Start-Process -FilePath 'explorer.exe'
if ($removed.Count -gt 0) {
    '字体缓存已重建，已清理：' + ($removed -join '、')
} else {
    '字体缓存已重建'
})ps";

constexpr std::string_view kWmiRepair = R"ps($notes = New-Object System.Collections.Generic.List[string]
$service = Get-Service -Name 'winmgmt' -ErrorAction SilentlyContinue
if ($service -and $service.Status -ne 'Running') {
    Start-Service -InputObject $service -ErrorAction Stop
    $notes.Add('WMI 服务已启动')
}
foreach ($argument in '/verifyrepository', '/salvagerepository') {
    $text = Assert-Tool (Invoke-Tool 'winmgmt' @($argument))
    if ($text -and -not $notes.Contains($text)) { $notes.Add($text) }
}
$resync = Invoke-Tool 'winmgmt' @('/resyncperf')
if ($resync.Code -eq 0 -and $resync.Text -and -not $notes.Contains($resync.Text)) { $notes.Add($resync.Text) }
if ($notes.Count -gt 0) { $notes -join "`n" } else { 'WMI 仓库已修复' })ps";

constexpr std::string_view kBitsRepair =
    R"ps($downloader = Join-Path $env:ALLUSERSPROFILE 'Microsoft\Network\Downloader'
foreach ($name in 'BITS', 'wuauserv') {
    $service = Get-Service -Name $name -ErrorAction SilentlyContinue
    if ($service -and $service.Status -ne 'Stopped') {
        Stop-Service -InputObject $service -Force -ErrorAction Stop
    }
}
Start-Sleep -Seconds 1
$removed = 0
foreach ($item in @(Get-ChildItem -LiteralPath $downloader -Filter 'qmgr*.dat' -Force -ErrorAction SilentlyContinue)) {
    Remove-Item -LiteralPath $item.FullName -Force -ErrorAction SilentlyContinue
    if (-not (Test-Path -LiteralPath $item.FullName)) { $removed++ }
}
if (Get-Service -Name 'BITS' -ErrorAction SilentlyContinue) {
    Set-Service -Name 'BITS' -StartupType Manual -ErrorAction SilentlyContinue
    Start-Service -Name 'BITS' -ErrorAction SilentlyContinue
}
if (Get-Service -Name 'wuauserv' -ErrorAction SilentlyContinue) {
    Start-Service -Name 'wuauserv' -ErrorAction SilentlyContinue
}
"BITS 服务已修复，已清理下载队列文件 $removed 个")ps";

constexpr std::string_view kUsbStorageRestore =
    R"ps($notes = New-Object System.Collections.Generic.List[string]
foreach ($driver in 'USBSTOR', 'UASPStor') {
    $key = "HKLM:\SYSTEM\CurrentControlSet\Services\$driver"
    if (Test-Path -LiteralPath $key) {
        Set-ItemProperty -LiteralPath $key -Name 'Start' -Value 3 -Type DWord -ErrorAction Stop
        $notes.Add("$driver 驱动已启用")
    }
}
foreach ($scope in 'HKLM', 'HKCU') {
    $key = "${scope}:\SOFTWARE\Policies\Microsoft\Windows\RemovableStorageDevices"
    if (Test-Path -LiteralPath $key) {
        Set-ItemProperty -LiteralPath $key -Name 'Deny_All' -Value 0 -Type DWord -ErrorAction Stop
        $notes.Add("$scope 可移动存储策略已解除")
    }
}
$pnputil = Join-Path $env:WINDIR 'System32\pnputil.exe'
if (-not (Test-Path -LiteralPath $pnputil)) { throw '未找到 pnputil.exe' }
Assert-Tool (Invoke-Tool $pnputil @('/scan-devices')) | Out-Null
if ($notes.Count -eq 0) {
    'USB 存储支持已恢复，并已重新扫描设备'
} else {
    'USB 存储支持已恢复：' + ($notes -join '、')
})ps";

constexpr std::string_view kClipboardRepair = R"ps($notes = New-Object System.Collections.Generic.List[string]
foreach ($service in @(Get-Service -Name 'cbdhsvc*' -ErrorAction SilentlyContinue)) {
    Restart-ServiceOrStart $service -StartErrors SilentlyContinue
    if (-not $notes.Contains($service.Name)) { $notes.Add($service.Name) }
}
Get-Process -Name 'rdpclip' -ErrorAction SilentlyContinue | Stop-Process -Force -ErrorAction SilentlyContinue
foreach ($program in 'rdpclip.exe', 'ctfmon.exe') {
    $path = Join-Path $env:SystemRoot "System32\$program"
    if (Test-Path -LiteralPath $path) {
        Start-Process -FilePath $path -WindowStyle Hidden -ErrorAction Stop
        if (-not $notes.Contains($program)) { $notes.Add($program) }
    }
}
if ($notes.Count -eq 0) { throw '未找到可修复的剪贴板相关服务或进程' }
'剪贴板功能已修复：' + ($notes -join '、'))ps";

constexpr std::string_view kAutoplayRepair = R"ps($notes = New-Object System.Collections.Generic.List[string]
$handlers = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Explorer\AutoplayHandlers'
if (-not (Test-Path -LiteralPath $handlers)) { New-Item -Path $handlers -Force -ErrorAction Stop | Out-Null }
Set-ItemProperty -LiteralPath $handlers -Name 'DisableAutoplay' -Value 0 -Type DWord -ErrorAction Stop
$notes.Add('自动播放已启用')
foreach ($scope in 'HKLM', 'HKCU') {
    $key = "${scope}:\Software\Microsoft\Windows\CurrentVersion\Policies\Explorer"
    if (-not (Test-Path -LiteralPath $key)) { New-Item -Path $key -Force -ErrorAction Stop | Out-Null }
    Set-ItemProperty -LiteralPath $key -Name 'NoDriveTypeAutoRun' -Value 145 -Type DWord -ErrorAction Stop
    Set-ItemProperty -LiteralPath $key -Name 'NoDriveAutoRun' -Value 0 -Type DWord -ErrorAction Stop
    $notes.Add("$scope 自动播放策略已恢复")
}
$service = Get-Service -Name 'ShellHWDetection' -ErrorAction SilentlyContinue
if ($service) {
    Set-Service -Name 'ShellHWDetection' -StartupType Automatic -ErrorAction SilentlyContinue
    Restart-ServiceOrStart $service
    $notes.Add('ShellHWDetection')
}
'自动播放已修复：' + ($notes -join '、'))ps";

}  // namespace

const std::array<RepairCommandEntry, kRepairActionCount>& repair_command_table() {
    static const std::array<RepairCommandEntry, kRepairActionCount> kTable = {{
        {"dns_flush", Kind::CmdLine, "ipconfig /flushdns"},
        {"winsock_reset", Kind::CmdLine, "netsh winsock reset"},
        {"ip_reset", Kind::CmdLine, "netsh int ip reset"},
        {"sfc", Kind::CmdLine, "sfc /scannow"},
        {"dism", Kind::CmdLine, "DISM /Online /Cleanup-Image /RestoreHealth"},
        {"arp_flush", Kind::CmdLine, "arp -d *"},
        {"proxy_reset", Kind::PowerShell, kProxyReset},
        {"firewall_reset", Kind::CmdLine, "netsh advfirewall reset"},
        {"ip_renew", Kind::CmdLine, "ipconfig /release & ipconfig /renew"},
        {"adapter_restart", Kind::PowerShell, kAdapterRestart},
        {"icon_cache_rebuild", Kind::PowerShell, kIconCacheRebuild},
        {"explorer_restart", Kind::PowerShell, kExplorerRestart},
        {"windows_update_reset", Kind::PowerShell, kWindowsUpdateReset},
        {"time_resync", Kind::PowerShell, kTimeResync},
        {"spooler_reset", Kind::PowerShell, kSpoolerReset},
        {"hosts_restore", Kind::PowerShell, kHostsRestore},
        {"disk_scan", Kind::PowerShell, kDiskScan},
        {"search_index_reset", Kind::PowerShell, kSearchIndexReset},
        {"store_repair", Kind::PowerShell, kStoreRepair},
        {"file_assoc_reset", Kind::PowerShell, kFileAssocReset},
        {"power_plan_reset", Kind::CmdLine, "powercfg -restoredefaultschemes"},
        {"perf_counter_reset", Kind::PowerShell, kPerfCounterReset},
        {"audio_reset", Kind::PowerShell, kAudioReset},
        {"rdp_reset", Kind::PowerShell, kRdpReset},
        {"bluetooth_reset", Kind::PowerShell, kBluetoothReset},
        {"network_discovery_reset", Kind::PowerShell, kNetworkDiscoveryReset},
        {"shell_reset", Kind::PowerShell, kShellReset},
        {"usb_device_rescan", Kind::PowerShell, kUsbDeviceRescan},
        {"shared_printer_repair", Kind::PowerShell, kSharedPrinterRepair},
        {"installer_repair", Kind::PowerShell, kInstallerRepair},
        {"font_cache_rebuild", Kind::PowerShell, kFontCacheRebuild},
        {"wmi_repair", Kind::PowerShell, kWmiRepair},
        {"bits_repair", Kind::PowerShell, kBitsRepair},
        {"usb_storage_restore", Kind::PowerShell, kUsbStorageRestore},
        {"clipboard_repair", Kind::PowerShell, kClipboardRepair},
        {"autoplay_repair", Kind::PowerShell, kAutoplayRepair},
    }};
    return kTable;
}

const RepairCommandEntry* find_repair_command(std::string_view id) {
    for (const auto& entry : repair_command_table())
        if (entry.id == id) return &entry;
    return nullptr;
}

std::string repair_script(std::string_view body) {
    std::string script;
    script.reserve(kScriptHelpers.size() + body.size() + kScriptCatch.size());
    script.append(kScriptHelpers);
    script.append(body);
    script.append(kScriptCatch);
    return script;
}

}  // namespace brenvo
