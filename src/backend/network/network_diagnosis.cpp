#include "backend/network/network_diagnosis.h"

#include <array>

#include "backend/frame/navigation.h"
#include "backend/network/network_tables.h"
#include "backend/pages/network_pages.h"
#include "backend/pages/page_setters.h"
#include "backend/repair/repair_run.h"
#include "base/unicode.h"
#include "core/app_types.h"
#include "core/log.h"
#include "core/text_util.h"
#include "window/ports/network.h"

namespace brenvo {
namespace {

// The checks throw their verdict's reason; the frame hands it on as the error
// text. A missing default route or adapter is looked for after the cmdlet has
// listed everything, so that "none" reads as the check's own words and not
// as the cmdlet's "no matching objects" error.
constexpr std::string_view kAdapterCheck =
    R"ps($adapters = @(Get-NetAdapter -ErrorAction Stop | Where-Object { $_.Status -eq 'Up' })
if ($adapters.Count -eq 0) { throw '未检测到已连接的网络适配器' }
'检测到在线网卡：' + (($adapters | ForEach-Object { $_.Name }) -join '、'))ps";

constexpr std::string_view kIpConfigCheck =
    R"ps($entries = @(foreach ($config in @(Get-NetIPConfiguration -ErrorAction Stop)) {
    if ($config.NetAdapter.Status -ne 'Up') { continue }
    $address = @($config.IPv4Address | ForEach-Object { $_.IPAddress } |
        Where-Object { $_ -and -not ([string]$_).StartsWith('169.254.') }) | Select-Object -First 1
    if ($address) { '{0}：{1}' -f $config.InterfaceAlias, $address }
})
if ($entries.Count -eq 0) { throw '在线网卡未获取有效 IPv4 地址' }
'IPv4 配置正常：' + ($entries -join '；'))ps";

constexpr std::string_view kGatewayCheck =
    R"ps($routes = @(Get-NetRoute -AddressFamily IPv4 -ErrorAction Stop |
    Where-Object { $_.DestinationPrefix -eq '0.0.0.0/0' -and $_.NextHop -and $_.NextHop -ne '0.0.0.0' } |
    Sort-Object -Property RouteMetric)
if ($routes.Count -eq 0) { throw '未配置默认网关' }
$gateway = [string]$routes[0].NextHop
if (-not (Test-Connection -ComputerName $gateway -Count 1 -Quiet)) { throw "默认网关不可达：$gateway" }
"默认网关可达：$gateway")ps";

constexpr std::string_view kDnsCheck = R"ps($name = 'www.baidu.com'
try {
    $addresses = @(Resolve-DnsName -Name $name -Type A -DnsOnly -ErrorAction Stop |
        ForEach-Object { $_.IPAddress } | Where-Object { $_ })
    if ($addresses.Count -eq 0) { throw '未返回 A 记录' }
} catch {
    throw ('DNS 解析失败：' + $_.Exception.Message)
}
'DNS 解析正常：' + $name + ' -> ' + (($addresses | Select-Object -First 3) -join '、'))ps";

// The average is turned into text by PowerShell's own conversion, which uses
// the invariant culture.
constexpr std::string_view kInternetCheck = R"ps($target = '1.1.1.1'
$replies = @(Test-Connection -ComputerName $target -Count 2 -ErrorAction SilentlyContinue)
if ($replies.Count -eq 0) { throw ('无法连接外网节点：{0}' -f $target) }
$average = [string][math]::Round(($replies | Measure-Object -Property ResponseTime -Average).Average, 1)
'外网连通正常：{0}，平均延迟 {1} ms' -f $target, $average)ps";

// A netsh that fails is the check's failure with netsh's own words, not a
// finding of a WinHTTP proxy.
constexpr std::string_view kProxyCheck =
    R"ps($key = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Internet Settings'
$enabled = 0
$server = ''
$autoConfig = ''
if (Test-Path -LiteralPath $key) {
    $values = Get-ItemProperty -LiteralPath $key -ErrorAction SilentlyContinue
    if ($values) {
        if ($null -ne $values.ProxyEnable) { $enabled = [int]$values.ProxyEnable }
        $server = ([string]$values.ProxyServer).Trim()
        $autoConfig = ([string]$values.AutoConfigURL).Trim()
    }
}
$winhttp = Assert-Tool (Invoke-Tool 'netsh' @('winhttp', 'show', 'proxy'))
$winhttpProxy = -not ($winhttp -match 'Direct access|直接访问')
$parts = New-Object System.Collections.Generic.List[string]
if ($enabled -ne 0) {
    if ($server) { $parts.Add('系统代理 ' + $server) } else { $parts.Add('系统代理已启用但未配置服务器') }
}
if ($autoConfig) { $parts.Add('自动代理 ' + $autoConfig) }
if ($winhttpProxy) { $parts.Add('WinHTTP 代理非直连') }
if ($parts.Count -gt 0) { throw ('检测到代理配置：' + ($parts -join '；')) }
'未检测到已启用的系统代理或 WinHTTP 代理')ps";

struct CheckEntry {
    std::string_view id;
    std::string_view script;
};

constexpr std::array<CheckEntry, 6> kChecks = {{
    {"adapter", kAdapterCheck},
    {"ip_config", kIpConfigCheck},
    {"gateway", kGatewayCheck},
    {"dns", kDnsCheck},
    {"internet", kInternetCheck},
    {"proxy", kProxyCheck},
}};

constexpr std::size_t kDetailLimit = 180;

// "网络诊断" for a row that does not exist.
std::string row_name(const AppState& s, std::size_t row) {
    return row < s.diagnosis_items.size() ? s.diagnosis_items[row].name : std::string("网络诊断");
}

void rebuild_summary(AppState& s) {
    s.diagnosis_summary = diagnosis_report_text(s.diagnosis_items);
}

void mark_repairing(AppState& s, std::size_t row) {
    set_diagnosis_state(s, row, kDiagnosisRepairing,
                        "正在执行" + s.diagnosis_items[row].repair_label + "...");
}

// A repair's outcome on its row: abnormal with the condensed failure and an
// ERROR line, or repaired with an INFO line.
void apply_repair_outcome(AppState& s, std::size_t row, const RepairOutcome& outcome) {
    if (row >= s.diagnosis_items.size()) return;
    const std::string name = s.diagnosis_items[row].name;
    if (outcome.failed) {
        std::string detail = diagnosis_detail_text(outcome.text);
        set_diagnosis_state(s, row, kDiagnosisAbnormal, detail);
        s.status_text = name + " 修复失败";
        push_log_entry(s.log, log_entry_error(name + " 修复失败：" + detail));
    } else {
        set_diagnosis_state(s, row, kDiagnosisRepaired, outcome.text);
        s.status_text = name + " 已修复";
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
}

// The closing task of a diagnosis or a repair run.
void finish_run(AppState& s, ui::MainWindow& w, bool& flag) {
    flag = false;
    finish_counted_run(s);
    rebuild_summary(s);
    s.status_text = diagnosis_progress_text(s.diagnosis_items, s.diagnosis_running, s.diagnosis_repairing);
    push_log_entry(s.log, log_entry_info(s.status_text));
    refresh_all_pages(w, s);
}

// A run whose worker never started (or ended by an exception) still ends,
// with the error in the status line and the log.
void abandon_run(AppState& s, ui::MainWindow& w, bool& flag, const std::string& message) {
    flag = false;
    finish_counted_run(s);
    rebuild_summary(s);
    s.status_text = message;
    push_log_entry(s.log, log_entry_error(message));
    refresh_all_pages(w, s);
}

// ---- Tasks the workers post (each does nothing when the window is gone)

void diagnosis_item_started(AppState& s, ui::MainWindow& w, std::size_t row) {
    if (row < s.diagnosis_items.size()) {
        DiagnosisItem& item = s.diagnosis_items[row];
        item.state = kDiagnosisChecking;
        item.status_text = std::string(diagnosis_state_word(kDiagnosisChecking));
        item.detail = "正在检测...";
    }
    s.status_text = "正在诊断：" + row_name(s, row);
    push_shell_state(w, s);
    push_network_diagnosis(w, s);
}

void diagnosis_item_checked(AppState& s, ui::MainWindow& w, std::size_t row, const CommandResult& result) {
    if (row < s.diagnosis_items.size()) {
        const bool ok = result.ok();
        set_diagnosis_state(s, row, ok ? kDiagnosisNormal : kDiagnosisAbnormal,
                            diagnosis_detail_text(ok ? result.value() : result.error().text));
        s.status_text = s.diagnosis_items[row].name + (ok ? " 正常" : " 异常");
    }
    rebuild_summary(s);
    push_shell_state(w, s);
    push_network_info(w, s);
    push_network_diagnosis(w, s);
}

// The end of a one-row repair.
void repair_item_result(AppState& s, ui::MainWindow& w, std::size_t row, const RepairOutcome& outcome) {
    apply_repair_outcome(s, row, outcome);
    s.diagnosis_repairing = false;
    finish_counted_run(s);
    rebuild_summary(s);
    refresh_all_pages(w, s);
}

void repair_network_item_started(AppState& s, ui::MainWindow& w, const RepairTarget& target) {
    if (target.row < s.diagnosis_items.size()) mark_repairing(s, target.row);
    s.status_text = "正在修复：" + target.name;
    push_shell_state(w, s);
    push_network_diagnosis(w, s);
}

void repair_network_item_result(AppState& s, ui::MainWindow& w, std::size_t row,
                                const RepairOutcome& outcome) {
    apply_repair_outcome(s, row, outcome);
    rebuild_summary(s);
    push_shell_state(w, s);
    push_network_info(w, s);
    push_network_diagnosis(w, s);
    push_log_page(w, s);
}

// ---- Workers

void diagnosis_worker(const Backend& b, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        b.post_locked([i](AppState& s, ui::MainWindow& w) { diagnosis_item_started(s, w, i); });
        CommandResult result = run_diagnosis_check(ids[i]);
        b.post_locked(
            [i, result](AppState& s, ui::MainWindow& w) { diagnosis_item_checked(s, w, i, result); });
    }
    b.post_locked([](AppState& s, ui::MainWindow& w) { finish_run(s, w, s.diagnosis_running); });
}

void repair_item_worker(const Backend& b, const std::string& repair_action, const std::string& item_id,
                        std::size_t row) {
    RepairOutcome outcome = repair_and_recheck(repair_action, item_id);
    b.post_locked([row, outcome](AppState& s, ui::MainWindow& w) { repair_item_result(s, w, row, outcome); });
}

void repair_network_worker(const Backend& b, const std::vector<RepairTarget>& targets) {
    for (const RepairTarget& target : targets) {
        b.post_locked(
            [target](AppState& s, ui::MainWindow& w) { repair_network_item_started(s, w, target); });
        RepairOutcome outcome = repair_and_recheck(target.repair_action, target.item_id);
        b.post_locked([row = target.row, outcome](AppState& s, ui::MainWindow& w) {
            repair_network_item_result(s, w, row, outcome);
        });
    }
    b.post_locked([](AppState& s, ui::MainWindow& w) { finish_run(s, w, s.diagnosis_repairing); });
}

bool diagnosis_busy(const AppState& s) {
    return s.diagnosis_running || s.diagnosis_repairing;
}

}  // namespace

std::optional<std::string_view> diagnosis_check_script(std::string_view id) {
    for (const CheckEntry& c : kChecks)
        if (c.id == id) return c.script;
    return std::nullopt;
}

CommandResult run_check_script(std::string_view body) {
    return run_command_checked(run_powershell(repair_script(body)));
}

CommandResult run_diagnosis_check(std::string_view id) {
    std::optional<std::string_view> script = diagnosis_check_script(id);
    if (!script) return CommandError{"未知网络诊断项：" + std::string(id)};
    return run_check_script(*script);
}

std::string diagnosis_detail_text(std::string_view text) {
    std::string joined;
    LineReader lines(text);
    while (auto line = next_nonempty_line(lines)) {
        if (!joined.empty()) joined += "；";
        joined += *line;
    }
    if (joined.empty()) return "未返回详细信息";
    std::size_t pos = 0, count = 0;
    while (pos < joined.size() && count < kDetailLimit) {
        decode_utf8(joined, pos);
        ++count;
    }
    if (pos < joined.size()) return joined.substr(0, pos) + "...";
    return joined;
}

void set_diagnosis_state(AppState& s, std::size_t row, std::uint32_t state, std::string detail) {
    DiagnosisItem& item = s.diagnosis_items.at(row);
    item.state = state;
    item.status_text = std::string(diagnosis_state_word(state));
    item.detail = std::move(detail);
}

std::vector<RepairTarget> abnormal_repair_targets(const std::vector<DiagnosisItem>& rows) {
    std::vector<RepairTarget> targets;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DiagnosisItem& r = rows[i];
        if (r.state == kDiagnosisAbnormal && r.repair_action)
            targets.push_back(RepairTarget{r.id, *r.repair_action, i, r.name});
    }
    return targets;
}

RepairOutcome repair_and_recheck(std::string_view repair_action, std::string_view item_id) {
    CommandResult repair = repair_action_command(repair_action);
    if (!repair.ok()) return RepairOutcome{true, repair.error().text};
    CommandResult check = run_diagnosis_check(item_id);
    if (!check.ok())
        return RepairOutcome{true, "修复已执行，但复查仍异常：" + diagnosis_detail_text(check.error().text)};
    return RepairOutcome{
        false, diagnosis_detail_text(repair.value()) + "；复查通过：" + diagnosis_detail_text(check.value())};
}

void on_diagnose_network(const Backend& b) {
    std::vector<std::string> ids;
    {
        auto s = b.state.lock();
        if (diagnosis_busy(*s)) return;
        for (const DiagnosisItem& item : s->diagnosis_items) ids.push_back(item.id);
        start_counted_run(*s);
        s->network_view = NetworkView::Diagnosis;
        s->diagnosis_running = true;
        s->status_text = "正在诊断网络...";
        s->diagnosis_summary = "正在逐项诊断网络...";
        for (DiagnosisItem& item : s->diagnosis_items) {
            item.state = kDiagnosisUnchecked;
            item.status_text = std::string(diagnosis_state_word(kDiagnosisUnchecked));
            item.detail = "等待检测";
        }
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_network_flags(*w, *s);
            push_network_info(*w, *s);
            push_network_diagnosis(*w, *s);
        }
    }
    start_worker(
        b, [b, ids] { diagnosis_worker(b, ids); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                abandon_run(s, w, s.diagnosis_running, "网络诊断失败：" + error);
            });
        });
}

void on_repair_diagnosis_item(const Backend& b, int row_arg) {
    std::string repair_action, item_id;
    // Read as unsigned, so negative rows are out of range too.
    const std::size_t row = static_cast<unsigned>(row_arg);
    {
        auto s = b.state.lock();
        if (diagnosis_busy(*s) || row >= s->diagnosis_items.size()) return;
        const DiagnosisItem& item = s->diagnosis_items[row];
        if (item.state != kDiagnosisAbnormal || !item.repair_action) return;
        repair_action = *item.repair_action;
        item_id = item.id;
        mark_repairing(*s, row);
        start_counted_run(*s);
        s->network_view = NetworkView::Diagnosis;
        s->diagnosis_repairing = true;
        s->status_text = "正在修复：" + item.name;
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_network_flags(*w, *s);
            push_network_diagnosis(*w, *s);
        }
    }
    start_worker(
        b, [b, repair_action, item_id, row] { repair_item_worker(b, repair_action, item_id, row); },
        [b, row](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                repair_item_result(s, w, row, RepairOutcome{true, error});
            });
        });
}

void on_repair_network(const Backend& b) {
    std::vector<RepairTarget> targets;
    {
        auto s = b.state.lock();
        if (diagnosis_busy(*s)) return;
        targets = abnormal_repair_targets(s->diagnosis_items);
        if (targets.empty()) {
            s->status_text = "没有需要修复的网络诊断项";
            if (auto w = b.window.upgrade()) push_shell_state(*w, *s);
            return;
        }
        start_counted_run(*s);
        s->network_view = NetworkView::Diagnosis;
        s->diagnosis_repairing = true;
        s->status_text = "正在修复 " + decimal(targets.size()) + " 个网络异常项...";
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_network_flags(*w, *s);
            push_network_diagnosis(*w, *s);
        }
    }
    start_worker(
        b, [b, targets] { repair_network_worker(b, targets); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                for (std::size_t i = 0; i < s.diagnosis_items.size(); ++i)
                    if (s.diagnosis_items[i].state == kDiagnosisRepairing)
                        set_diagnosis_state(s, i, kDiagnosisAbnormal, diagnosis_detail_text(error));
                abandon_run(s, w, s.diagnosis_repairing, "网络修复失败：" + error);
            });
        });
}

}  // namespace brenvo
