#include "backend/network/speed_test.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "base/unicode.h"
#include "core/command.h"
#include "core/log.h"
#include "core/text_util.h"
#include "window/ports/network.h"

namespace brenvo {
namespace {

// Every step catches its own failure and leaves its reason in the report, so
// the script always ends with the marker block. Figures are turned into text
// with PowerShell's own conversion, which uses the invariant culture (the -f
// operator would write the user's decimal comma).
//
// The download: eight runspaces read the same image from one mirror and add
// every block to one counter under the shared table's lock; the first second
// is warm-up, the next five are measured, and a mirror gets at most 12 s
// before its streams are told to stop and given 2 s to end.
constexpr std::string_view kSpeedTestScript = R"ps($ErrorActionPreference = 'Stop'

$dnsHost = 'www.baidu.com'
$imagePath = '/ubuntu-releases/24.04/ubuntu-24.04.3-desktop-amd64.iso'
$sources = @(
    @{ Name = '清华大学 TUNA'; Url = 'https://mirrors.tuna.tsinghua.edu.cn' + $imagePath },
    @{ Name = '中国科学技术大学'; Url = 'https://mirrors.ustc.edu.cn' + $imagePath },
    @{ Name = '阿里云'; Url = 'https://mirrors.aliyun.com' + $imagePath },
    @{ Name = '华为云'; Url = 'https://repo.huaweicloud.com' + $imagePath },
    @{ Name = '腾讯云'; Url = 'https://mirrors.cloud.tencent.com' + $imagePath },
    @{ Name = '网易'; Url = 'https://mirrors.163.com' + $imagePath }
)
$streamCount = 8
$streamCap = 256MB
$blockSize = 131072
$warmupMs = 1000
$windowSeconds = 5
$sourceLimitSeconds = 12

function Format-Marker {
    param($Value)
    $text = ([string]$Value).Replace("`r", '').Replace("`n", ' ').Trim()
    if ($text) { $text } else { '-' }
}

function Read-SharedBytes {
    param($Shared)
    [System.Threading.Monitor]::Enter($Shared.SyncRoot)
    try { [long]$Shared.Bytes } finally { [System.Threading.Monitor]::Exit($Shared.SyncRoot) }
}

$lines = New-Object System.Collections.Generic.List[string]
$mbps = ''
$latency = ''
$jitter = ''
$dnsMs = ''
$download = ''

try { [Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12 } catch {}

try {
    $adapters = @(Get-NetAdapter | Where-Object { $_.Status -eq 'Up' } | Select-Object -First 3 Name, LinkSpeed)
    if ($adapters.Count -gt 0) {
        $lines.Add('在线网卡：')
        foreach ($adapter in $adapters) { $lines.Add((' - {0} ({1})' -f $adapter.Name, $adapter.LinkSpeed)) }
    } else {
        $lines.Add('在线网卡：未检测到在线网卡')
    }
} catch {
    $adapterText = '获取失败，{0}' -f $_.Exception.Message
    $lines.Add(('网卡信息：{0}' -f $adapterText))
}

try {
    $times = @(Test-Connection -ComputerName '1.1.1.1' -Count 4 -ErrorAction Stop | ForEach-Object { [double]$_.ResponseTime })
    $stats = $times | Measure-Object -Average -Minimum -Maximum
    $latency = [string][math]::Round($stats.Average, 2)
    $jitter = [string][math]::Round($stats.Maximum - $stats.Minimum, 2)
    $lines.Add(('延迟：平均 {0} ms，最低 {1} ms，最高 {2} ms' -f $latency,
        [string][math]::Round($stats.Minimum, 2), [string][math]::Round($stats.Maximum, 2)))
} catch {
    $lines.Add('延迟：测试失败，' + $_.Exception.Message)
}

try {
    $watch = [System.Diagnostics.Stopwatch]::StartNew()
    [void][System.Net.Dns]::GetHostAddresses($dnsHost)
    $watch.Stop()
    $dnsMs = [string][math]::Round($watch.Elapsed.TotalMilliseconds, 2)
    $lines.Add(('DNS 解析耗时：{0} ms' -f $dnsMs))
} catch {
    $lines.Add('DNS 解析：测试失败，' + $_.Exception.Message)
}

try {
    [Net.ServicePointManager]::DefaultConnectionLimit = 256
    [Net.ServicePointManager]::Expect100Continue = $false
    [Net.ServicePointManager]::UseNagleAlgorithm = $false
} catch {}

$streamBody = {
    param($Url, $Shared, $Cap, $BlockSize)
    $response = $null
    try {
        $request = [System.Net.HttpWebRequest]::Create($Url)
        $request.Method = 'GET'
        $request.UserAgent = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) brenvo-speedtest'
        $request.Timeout = 8000
        $request.ReadWriteTimeout = 8000
        $request.AllowAutoRedirect = $true
        $request.KeepAlive = $true
        $response = $request.GetResponse()
        $body = $response.GetResponseStream()
        $buffer = New-Object byte[] $BlockSize
        $total = 0L
        while (-not $Shared.Stop -and $total -lt $Cap) {
            $want = [int][math]::Min([long]$buffer.Length, $Cap - $total)
            $read = $body.Read($buffer, 0, $want)
            if ($read -le 0) { break }
            $total += $read
            [System.Threading.Monitor]::Enter($Shared.SyncRoot)
            try { $Shared.Bytes += $read } finally { [System.Threading.Monitor]::Exit($Shared.SyncRoot) }
        }
    } catch {
    } finally {
        if ($response) { $response.Close() }
    }
}

$failures = New-Object System.Collections.Generic.List[string]
foreach ($source in $sources) {
    $pool = $null
    $streams = New-Object System.Collections.Generic.List[object]
    try {
        $shared = [hashtable]::Synchronized(@{ Bytes = 0L; Stop = $false })
        $pool = [runspacefactory]::CreateRunspacePool(1, $streamCount)
        $pool.Open()
        for ($i = 0; $i -lt $streamCount; $i++) {
            $shell = [powershell]::Create()
            $shell.RunspacePool = $pool
            [void]$shell.AddScript($streamBody).AddArgument($source.Url).AddArgument($shared).AddArgument($streamCap).AddArgument($blockSize)
            $streams.Add([pscustomobject]@{ Shell = $shell; Handle = $shell.BeginInvoke() })
        }
        $clock = [System.Diagnostics.Stopwatch]::StartNew()
        Start-Sleep -Milliseconds $warmupMs
        $startBytes = Read-SharedBytes $shared
        $startTime = $clock.Elapsed.TotalSeconds
        while ($clock.Elapsed.TotalSeconds -lt $sourceLimitSeconds) {
            if ($clock.Elapsed.TotalSeconds - $startTime -ge $windowSeconds) { break }
            Start-Sleep -Milliseconds 200
        }
        $endBytes = Read-SharedBytes $shared
        $endTime = $clock.Elapsed.TotalSeconds
        $shared.Stop = $true
        $wait = [System.Diagnostics.Stopwatch]::StartNew()
        while ($wait.Elapsed.TotalMilliseconds -lt 2000 -and
            @($streams | Where-Object { -not $_.Handle.IsCompleted }).Count -gt 0) {
            Start-Sleep -Milliseconds 50
        }
        $sampled = $endBytes - $startBytes
        $seconds = $endTime - $startTime
        $shownSeconds = [string][math]::Round($seconds, 2)
        if ($sampled -le 1MB -or $seconds -le 0.5) {
            throw ('采样不足（{0} 字节 / {1} 秒）' -f [string]$sampled, $shownSeconds)
        }
        $rate = [string][math]::Round($sampled * 8 / 1000000 / $seconds, 2)
        $megabytes = [string][math]::Round($sampled / 1MB, 2)
        $perSecond = [string][math]::Round([double]$rate / 8, 2)
        $lines.Add(('下载测速：{0} Mbps（≈{1} MB/s，{2} 路并发，采样 {3} MB / {4} 秒，来源 {5}）' -f
            $rate, $perSecond, $streamCount, $megabytes, $shownSeconds, $source.Name))
        $mbps = $rate
        $download = '{0} Mbps（≈{1} MB/s），{2} 路并发，采样 {3} MB / {4} 秒，来源 {5}' -f
            $rate, $perSecond, $streamCount, $megabytes, $shownSeconds, $source.Name
        break
    } catch {
        $reason = $_.Exception
        if ($reason.InnerException) { $reason = $reason.InnerException }
        $failures.Add($source.Name + '：' + $reason.Message)
    } finally {
        foreach ($stream in $streams) { $stream.Shell.Dispose() }
        if ($pool) { $pool.Dispose() }
    }
}
if (-not $mbps) {
    if ($failures.Count -gt 0) {
        $lines.Add('下载测速：失败（已尝试全部镜像源），' + ($failures -join '；'))
    } else {
        $lines.Add('下载测速：未拿到有效结果，可稍后重试')
    }
}

$lines.Add('说明：结果基于国内 CDN 镜像源 8 路并发采样估算下行带宽（5 秒稳态窗口），千兆链路通常能跑到 90 MB/s 以上。')
$lines.Add('BRENVO_SPEED_BEGIN=1')
$lines.Add('BRENVO_MBPS=' + (Format-Marker $mbps))
$lines.Add('BRENVO_LATENCY=' + (Format-Marker $latency))
$lines.Add('BRENVO_JITTER=' + (Format-Marker $jitter))
$lines.Add('BRENVO_DNS=' + (Format-Marker $dnsMs))
$lines.Add('BRENVO_DOWNLOAD=' + (Format-Marker $download))
$lines.Add('BRENVO_SPEED_END=1')
$lines -join [Environment]::NewLine)ps";

constexpr std::string_view kAdapterListHead = "在线网卡：";
constexpr std::string_view kAdapterReadFailed = "获取失败";

bool starts_with(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The value after "KEY=" when the line is that marker.
std::optional<std::string_view> marker_value(std::string_view line, std::string_view key) {
    if (!starts_with(line, key) || line.size() == key.size() || line[key.size()] != '=') return std::nullopt;
    return line.substr(key.size() + 1);
}

// Locale-free fixed notation with `places` decimals, halves to even.
std::string fixed(double value, int places) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    return std::string(buf, r.ptr);
}

std::string milliseconds_text(const std::optional<double>& ms) {
    return ms ? fixed(*ms, 0) + " ms" : std::string("--");
}

// The gauge holds 32-bit floats; a speed beyond their range is held at the top.
float gauge_value(double mbps) {
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(mbps, -kMax, kMax));
}

}  // namespace

std::string_view speed_test_script() {
    return kSpeedTestScript;
}

std::string speed_adapter_text(std::string_view output) {
    // The adapter part ends at the line that closes the first list: only
    // there, or before any list was opened (a failed read opens none), does a
    // "获取失败" line speak of the adapters.
    enum class Walk { BeforeList, InList, AfterList } walk = Walk::BeforeList;
    std::string adapters;
    LineReader lines(output);
    while (auto raw = lines.next()) {
        std::string_view line = trim_view(*raw);
        if (starts_with(line, kMarkerPrefix)) break;
        if (starts_with(line, kAdapterListHead)) {
            walk = Walk::InList;
            continue;
        }
        if (walk == Walk::InList && starts_with(line, "-")) {
            std::string_view name = line;
            while (!name.empty() && name.front() == '-') name.remove_prefix(1);
            name = trim_view(name);
            if (!name.empty()) {
                if (!adapters.empty()) adapters += "；";
                adapters += name;
            }
            continue;
        }
        const bool adapter_line = walk != Walk::AfterList;
        if (walk == Walk::InList) walk = Walk::AfterList;
        if (adapter_line && line.find(kAdapterReadFailed) != std::string_view::npos) return std::string(line);
    }
    return adapters.empty() ? std::string("未检测到在线网卡") : adapters;
}

SpeedTestOutcome parse_speed_test_output(std::string_view output) {
    SpeedTestOutcome out;
    struct Figure {
        std::string_view key;
        std::optional<double> SpeedTestOutcome::*member;
    };
    static constexpr std::array<Figure, 4> kFigures = {{
        {"BRENVO_MBPS", &SpeedTestOutcome::mbps},
        {"BRENVO_LATENCY", &SpeedTestOutcome::latency_ms},
        {"BRENVO_JITTER", &SpeedTestOutcome::jitter_ms},
        {"BRENVO_DNS", &SpeedTestOutcome::dns_ms},
    }};
    LineReader lines(output);
    while (auto raw = lines.next()) {
        std::string_view line = trim_view(*raw);
        if (!starts_with(line, kMarkerPrefix)) continue;
        for (const Figure& f : kFigures)
            if (auto value = marker_value(line, f.key)) out.*f.member = parse_decimal(*value);
        if (auto value = marker_value(line, "BRENVO_DOWNLOAD")) {
            std::string_view detail = trim_view(*value);
            if (!detail.empty() && detail != "-") out.download_detail = std::string(detail);
        }
    }
    out.adapter_text = speed_adapter_text(output);
    std::string report;
    LineReader report_lines(output);
    bool first = true;
    while (auto line = next_non_marker_line(report_lines)) {
        if (!first) report += '\n';
        report += *line;
        first = false;
    }
    out.report = trim(report);
    return out;
}

float speed_gauge_scale(float value) {
    for (float scale : {10.0f, 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f})
        if (scale >= value) return scale;
    return 1000.0f;
}

SpeedTestResult run_speed_test() {
    CommandResult run = run_process_capture(run_powershell(speed_test_script()));
    if (!run.ok()) return SpeedTestResult{std::nullopt, run.error().text};
    if (trim_view(run.value()).empty()) return SpeedTestResult{std::nullopt, "测速结果为空"};
    return SpeedTestResult{parse_speed_test_output(run.value()), {}};
}

void apply_speed_test_result(AppState& s, ui::MainWindow& w, const SpeedTestResult& result) {
    s.speed_test_running = false;
    if (!result.outcome) {
        s.speed_report = "网速测试失败：" + result.error;
        s.status_text = "网速测试失败";
        push_log_entry(s.log, log_entry_error("网速测试失败：" + result.error));
        s.speed_gauge_value = 0.0f;
        s.speed_gauge_max = 100.0f;
        s.speed_headline = "测速失败";
        s.speed_result_ok = false;
    } else {
        const SpeedTestOutcome& o = *result.outcome;
        s.speed_report = o.report;
        s.status_text = "网速测试完成";
        push_log_entry(s.log, log_entry_info("已完成网速测试"));
        if (o.mbps) {
            s.speed_gauge_value = gauge_value(*o.mbps);
            s.speed_headline = "测速完成";
            s.speed_result_ok = true;
            s.speed_download_text = o.download_detail ? *o.download_detail : fixed(*o.mbps, 1) + " Mbps";
        } else {
            s.speed_gauge_value = 0.0f;
            s.speed_headline = "下载测速失败，可重试";
            s.speed_result_ok = false;
            s.speed_download_text = "下载测速失败，可稍后重试";
        }
        s.speed_latency_text = milliseconds_text(o.latency_ms);
        s.speed_jitter_text = milliseconds_text(o.jitter_ms);
        s.speed_dns_text = milliseconds_text(o.dns_ms);
        s.speed_adapter_text = o.adapter_text.empty() ? std::string("--") : o.adapter_text;
        s.speed_gauge_max = speed_gauge_scale(s.speed_gauge_value);
        s.speed_unit = "Mbps";
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void on_start_speed_test(const Backend& b) {
    // The caption under the gauge is a page property, so the page is pushed
    // with the frame: the running test shows "正在测试下载速度...".
    b.with_window([](AppState& s, ui::MainWindow& w) {
        s.network_view = NetworkView::SpeedTest;
        s.speed_test_running = true;
        s.speed_headline = "正在测试下载速度...";
        push_shell_state(w, s);
        push_network_flags(w, s);
        push_network_info(w, s);
    });
    begin_counted_run(b, "正在执行网速测试...");
    auto deliver = [b](SpeedTestResult result) {
        b.post_locked([result = std::move(result)](AppState& s, ui::MainWindow& w) {
            apply_speed_test_result(s, w, result);
        });
    };
    start_worker(
        b, [deliver] { deliver(run_speed_test()); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_speed_test_result(s, w, SpeedTestResult{std::nullopt, error});
            });
        });
}

}  // namespace brenvo
