#include "backend/network/network_info.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "backend/frame/navigation.h"
#include "backend/network/network_tables.h"
#include "backend/pages/page_setters.h"
#include "base/json_read.h"
#include "base/unicode.h"
#include "core/app_types.h"
#include "core/command.h"
#include "core/log.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "window/ports/network.h"

namespace brenvo {
namespace {

// The public what-is-my-address services are asked in list order over HTTPS,
// 4 seconds each; IPv6 ends with the resolver's own name asked for AAAA
// against that resolver. An answer counts only when one of its address-like
// words is an address of the wanted family: a strict dotted quad for IPv4
// (so "429" is not 0.0.1.173), a text with ':' for IPv6.
//
// Every value printed is a string, so the reader's strict parse holds; the
// time stamp is formatted with the invariant culture because ':' in a .NET
// format is the culture's time separator.
constexpr std::string_view kNetworkInfoScript = R"ps($ErrorActionPreference = 'Stop'

$publicIpServices = @{
    IPv4 = @(
        'https://api.ipify.org',
        'https://ipv4.icanhazip.com',
        'https://v4.ident.me'
    )
    IPv6 = @(
        'https://api6.ipify.org',
        'https://ipv6.icanhazip.com',
        'https://v6.ident.me',
        'https://ipv6.seeip.org',
        'https://api64.ipify.org'
    )
}
$publicIpv6Resolver = 'resolver1.ipv6-sandbox.opendns.com'
$publicIpv6Name = 'myip.opendns.com'

function Join-Values {
    param($Values, [string]$Fallback = '未检测到')
    $kept = @($Values | ForEach-Object { if ($null -ne $_) { ([string]$_).Trim() } } | Where-Object { $_ })
    if ($kept.Count -gt 0) { return ($kept -join ' / ') }
    $Fallback
}

function Normalize-Value {
    param($Value, [string]$Fallback)
    if ($null -ne $Value) {
        $text = ([string]$Value).Trim()
        if ($text) { return $text }
    }
    $Fallback
}

function Test-IpAddressFamily {
    param([string]$Address, [string]$Family)
    $parsed = $null
    if (-not [System.Net.IPAddress]::TryParse($Address, [ref]$parsed)) { return $false }
    if ($Family -eq 'IPv4') {
        return $parsed.AddressFamily -eq [System.Net.Sockets.AddressFamily]::InterNetwork
    }
    $parsed.AddressFamily -eq [System.Net.Sockets.AddressFamily]::InterNetworkV6
}

function Normalize-IpAddress {
    param($Value, [string]$Family)
    if ($null -eq $Value) { return $null }
    $text = ([string]$Value).Replace('[', '').Replace(']', '')
    $dottedQuad = '^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)(\.(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)){3}$'
    foreach ($match in [regex]::Matches($text, '((?:\d{1,3}\.){3}\d{1,3})|([0-9A-Fa-f:]{2,})')) {
        $candidate = $match.Value
        if ($match.Groups[1].Success) {
            if ($candidate -notmatch $dottedQuad) { continue }
        } elseif (-not $candidate.Contains(':')) {
            continue
        }
        $parsed = $null
        if ([System.Net.IPAddress]::TryParse($candidate, [ref]$parsed)) {
            $canonical = $parsed.ToString()
            if (Test-IpAddressFamily $canonical $Family) { return $canonical }
        }
    }
    $null
}

function Resolve-PublicIp {
    param([string]$Family)
    try { [Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12 } catch {}
    foreach ($url in $publicIpServices[$Family]) {
        try {
            $answer = Invoke-RestMethod -Uri $url -TimeoutSec 4 -UseBasicParsing
            $address = Normalize-IpAddress $answer $Family
            if ($address) { return $address }
        } catch {}
    }
    if ($Family -eq 'IPv6') {
        try {
            $records = Resolve-DnsName -Name $publicIpv6Name -Type AAAA -DnsOnly -Server $publicIpv6Resolver
            foreach ($record in @($records)) {
                $address = Normalize-IpAddress $record.IPAddress $Family
                if ($address) { return $address }
            }
        } catch {}
    }
    '未获取'
}

$configs = @(Get-NetIPConfiguration)
$config = $configs | Where-Object {
    $_.NetAdapter.Status -eq 'Up' -and ($_.IPv4DefaultGateway -or $_.IPv6DefaultGateway)
} | Select-Object -First 1
if (-not $config) { $config = $configs | Where-Object { $_.NetAdapter.Status -eq 'Up' } | Select-Object -First 1 }
if (-not $config) { throw '未检测到在线网卡' }
$index = $config.InterfaceIndex

$adapter = Get-NetAdapter -InterfaceIndex $index -ErrorAction SilentlyContinue | Select-Object -First 1
$connectionProfile = Get-NetConnectionProfile -InterfaceIndex $index -ErrorAction SilentlyContinue |
    Select-Object -First 1
$servers = @(Get-DnsClientServerAddress -InterfaceIndex $index -ErrorAction SilentlyContinue |
    ForEach-Object { $_.ServerAddresses } | Where-Object { $_ } | Select-Object -Unique)

$ipv4List = @($config.IPv4Address | ForEach-Object { $_.IPAddress } |
    Where-Object { $_ -and -not ([string]$_).StartsWith('169.254.') })
$ipv6List = @($config.IPv6Address | ForEach-Object { $_.IPAddress } | Where-Object { $_ })
$internalIp = Join-Values $ipv4List '未分配'
if ($internalIp -eq '未分配') { $internalIp = Join-Values $ipv6List '未分配' }

$hops = @(@($config.IPv4DefaultGateway) + @($config.IPv6DefaultGateway) | ForEach-Object { if ($_) { $_.NextHop } })
$gateway = Join-Values $hops '未配置'
$dnsServers = Join-Values $servers '自动获取或未检测到'

$adapterName = Normalize-Value $adapter.Name '未知接口'
$description = [string]$adapter.InterfaceDescription
if ($description -match 'Wi-Fi|Wireless|802\.11|WLAN') {
    $adapterType = '无线网络'
} elseif ($description -match 'Bluetooth') {
    $adapterType = '蓝牙网络'
} elseif ($description -match 'Virtual|Hyper-V|VMware|VPN|TAP|Loopback') {
    $adapterType = '虚拟或隧道接口'
} else {
    $adapterType = '有线网络'
}

$wifiInfo = '当前接口不是 Wi-Fi'
if ($adapterType -eq '无线网络') {
    try {
        $ssid = $null
        $signal = $null
        $radio = $null
        foreach ($line in @(netsh wlan show interfaces)) {
            $text = [string]$line
            if (-not $ssid) {
                if ($text -match '^\s*SSID\s+[\d]+\s*:\s*(.+)$') {
                    $ssid = $Matches[1].Trim()
                } elseif ($text -notmatch 'BSSID' -and $text -match '^\s*SSID\s*:\s*(.+)$') {
                    $ssid = $Matches[1].Trim()
                }
            }
            if (-not $signal -and $text -match '^\s*(Signal|信号)\s*:\s*(.+)$') { $signal = $Matches[2].Trim() }
            if (-not $radio -and $text -match '^\s*(Radio type|无线电类型)\s*:\s*(.+)$') { $radio = $Matches[2].Trim() }
        }
        $parts = @()
        if ($ssid) { $parts += 'SSID ' + $ssid }
        if ($signal) { $parts += '信号 ' + $signal }
        if ($radio) { $parts += '制式 ' + $radio }
        if ($parts.Count -gt 0) {
            $wifiInfo = $parts -join ' · '
        } else {
            $wifiInfo = 'Wi-Fi 已连接，未读取到更多无线信息'
        }
    } catch {
        $wifiInfo = 'Wi-Fi 已连接，读取无线信息失败'
    }
}

$ipv4 = Resolve-PublicIp 'IPv4'
$ipv6 = Resolve-PublicIp 'IPv6'
if ($ipv4 -ne '未获取') {
    $publicIp = $ipv4
} elseif ($ipv6 -ne '未获取') {
    $publicIp = $ipv6
} else {
    $publicIp = '未获取'
}

$status = '局域网已连接'
try {
    if (Test-Connection -ComputerName '1.1.1.1' -Count 1 -Quiet) {
        $status = '互联网可达'
    } elseif ($gateway -eq '未配置') {
        $status = '未配置默认网关'
    } else {
        $status = '已连接网络，外网待确认'
    }
} catch {
    if ($gateway -eq '未配置') { $status = '未配置默认网关' }
}

$summary = '{0} · {1} · 内网 {2}' -f $adapterType, $adapterName, $internalIp
$linkSpeed = Normalize-Value $adapter.LinkSpeed '未检测到'
if ($connectionProfile) {
    $profileText = (Normalize-Value $connectionProfile.Name '未命名网络') + ' / ' +
        (Normalize-Value $connectionProfile.NetworkCategory '未分类')
} else {
    $profileText = '未识别网络配置文件'
}
$macAddress = Normalize-Value $adapter.MacAddress '未检测到'
$refreshedAt = [DateTime]::Now.ToString('yyyy-MM-dd HH:mm:ss', [Globalization.CultureInfo]::InvariantCulture)

[pscustomobject]@{
    status = [string]$status
    summary = [string]$summary
    adapter_name = [string]$adapterName
    adapter_type = [string]$adapterType
    link_speed = [string]$linkSpeed
    profile = [string]$profileText
    ipv4 = [string]$ipv4
    ipv6 = [string]$ipv6
    internal_ip = [string]$internalIp
    gateway = [string]$gateway
    dns_servers = [string]$dnsServers
    public_ip = [string]$publicIp
    mac_address = [string]$macAddress
    wifi_info = [string]$wifiInfo
    refreshed_at = [string]$refreshedAt
} | ConvertTo-Json -Compress)ps";

// The kind in our own words for the view, the reader's words for the log.
NetworkInfoResult parse_failure(const std::string& reason, std::string reader_words) {
    return NetworkInfoResult{std::nullopt, "解析网络信息失败：" + reason, std::move(reader_words)};
}

}  // namespace

std::string_view network_info_script() {
    return kNetworkInfoScript;
}

NetworkInfoResult parse_network_info(std::string_view output) {
    using json = nlohmann::ordered_json;
    JsonRead<json> read = read_json<json>(trim_view(output));
    if (!read.value) return parse_failure(read.reason, std::move(read.error));
    const json& doc = *read.value;
    if (!doc.is_object())
        return parse_failure("输出不是 JSON 对象", std::string("invalid type: ") + doc.type_name() +
                                                       ", expected struct NetworkInfoReport");
    NetworkInfoReport report;
    for (const NetworkReportField& f : network_report_fields()) {
        auto it = doc.find(std::string(f.key));
        if (it == doc.end() || it->is_null()) continue;
        if (!it->is_string())
            return parse_failure("字段 " + std::string(f.key) + " 不是文本",
                                 std::string("invalid type: ") + it->type_name() +
                                     ", expected a string at field `" + std::string(f.key) + "`");
        report.*f.member = it->get_ref<const std::string&>();
    }
    for (const NetworkReportField& f : network_report_fields()) {
        std::string& value = report.*f.member;
        if (!trim_view(value).empty()) continue;
        value = f.empty.empty() ? format_log_time(local_now()) : std::string(f.empty);
    }
    return NetworkInfoResult{std::move(report), {}, {}};
}

NetworkInfoResult read_network_info() {
    CommandResult run = run_process_capture(run_powershell(network_info_script()));
    if (!run.ok()) return NetworkInfoResult{std::nullopt, run.error().text, {}};
    return parse_network_info(run.value());
}

std::uint32_t network_status_level(std::string_view status) {
    auto has = [&](std::string_view word) { return status.find(word) != std::string_view::npos; };
    if (has("可达")) return 1;
    if (has("待确认")) return 2;
    if (has("未配置") || has("失败")) return 3;
    if (has("尚未")) return 4;
    return 0;
}

NetworkInfoReport network_failure_report(const std::string& error) {
    NetworkInfoReport r;
    for (const NetworkReportField& f : network_report_fields())
        r.*f.member = std::string(f.failed) + (f.failed_with_error ? error : std::string());
    return r;
}

void apply_network_info_result(AppState& s, ui::MainWindow& w, const NetworkInfoResult& result) {
    s.network_info_running = false;
    if (result.report) {
        s.network_status_level = network_status_level(result.report->status);
        *s.network_report = *result.report;
        s.status_text = "网络信息已更新";
        push_log_entry(s.log, log_entry_info("已更新网络信息"));
    } else {
        s.network_status_level = 3;
        *s.network_report = network_failure_report(result.error);
        s.status_text = "网络信息读取失败";
        push_log_entry(s.log,
                       log_entry_error(with_detail("网络信息读取失败：" + result.error, result.detail)));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void start_network_info_read(const Backend& b) {
    {
        auto s = b.state.lock();
        if (s->network_info_running) return;
        s->network_view = NetworkView::Information;
        s->network_info_running = true;
        s->status_text = "正在读取网络信息...";
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_network_flags(*w, *s);
            push_network_info(*w, *s);
        }
    }
    begin_counted_run(b, "正在读取网络信息...");
    auto deliver = [b](NetworkInfoResult result) {
        b.post_locked([result = std::move(result)](AppState& s, ui::MainWindow& w) {
            apply_network_info_result(s, w, result);
        });
    };
    // A read that cannot start fails like one whose script cannot start, so
    // the view does not wait for good.
    start_worker(
        b, [deliver] { deliver(read_network_info()); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_network_info_result(s, w, NetworkInfoResult{std::nullopt, error, {}});
            });
        });
}

void on_refresh_network_info(const Backend& b) {
    start_network_info_read(b);
}

}  // namespace brenvo
