#include "backend/network/dns_switch.h"

#include <charconv>
#include <limits>
#include <mutex>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/settings/settings_handlers.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/network_records.h"
#include "core/path_util.h"
#include "core/settings_records.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/udp.h"
#include "window/ports/network.h"

namespace brenvo {

const std::string_view kDnsReadScript = R"ps($ErrorActionPreference = 'Stop'
Get-DnsClientServerAddress -AddressFamily IPv4 | Select-Object InterfaceAlias, ServerAddresses | ForEach-Object {
    $servers = @($_.ServerAddresses | Where-Object { $_ })
    $text = if ($servers.Count -gt 0) { $servers -join ', ' } else { '自动获取' }
    '{0}|{1}' -f $_.InterfaceAlias, $text
})ps";

const std::string_view kUpAdaptersScript =
    R"ps(Get-NetAdapter | Where-Object {$_.Status -eq 'Up'} | ForEach-Object { '{0}|{1}' -f $_.ifIndex, $_.Name })ps";

namespace {

constexpr std::string_view kReadFailedPrefix = "加载 DNS 信息失败：";

// Two changes started in the same millisecond would pick the same name; this
// keeps the second from writing into the first one's backup.
std::mutex g_backup_mutex;

bool is_unsigned_number(std::string_view text) {
    if (text.empty()) return false;
    std::uint32_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Backs up the servers in use; the backup's path, or the failure.
CommandResult write_backup() {
    std::filesystem::path dir = dns_backup_dir();
    if (auto e = fs::create_directories(dir)) return CommandError{e->text(), e->code};
    CommandResult current = read_dns_servers();
    if (!current) return CommandError{"无法备份当前 DNS 配置：" + current.error().text};
    std::lock_guard<std::mutex> lock(g_backup_mutex);
    std::filesystem::path file = dir / ("dns-" + compact_timestamp() + ".txt");
    if (fs::path_exists(file))
        return CommandError{os_error_text(oserr::kAlreadyExists), oserr::kAlreadyExists};
    if (auto e = fs::append_to_file(file, current.value())) return CommandError{e->text(), e->code};
    return path_text(file);
}

// Re-read after a successful change: the text, or why it could not be read.
std::string servers_text_after_change() {
    CommandResult r = read_dns_servers();
    return r ? r.value() : std::string(kReadFailedPrefix) + r.error().text;
}

void start_row_apply(const Backend& b, int row, bool fastest) {
    std::vector<std::string> servers;
    std::string name;
    std::size_t index = 0;
    {
        auto s = b.state.lock();
        if (s->dns_testing || s->dns_task_running || row < 0) return;
        index = static_cast<std::size_t>(row);
        if (index >= s->dns_rows.size()) return;
        if (!fastest && s->dns_rows[index].state != kDnsUsable) return;
        const DnsBenchmarkRow& r = s->dns_rows[index];
        servers = {r.primary, r.secondary};
        name = r.name;
        start_counted_run(*s);
        s->network_view = NetworkView::Dns;
        s->dns_task_running = true;
        s->status_text = (fastest ? "正在应用最快 DNS：" : "正在应用 DNS：") + name;
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_network_flags(*w, *s);
            push_dns_page(*w, *s);
        }
    }
    start_worker(
        b, [b, servers, name, index] { apply_dns_row_worker(b, servers, name, index); },
        [b, servers, name, index](const std::string& error) {
            apply_dns_row_result(b, name, servers, index, CommandError{error}, std::string());
        });
}

}  // namespace

DnsServerCheck check_dns_servers(const std::vector<std::string>& entries) {
    DnsServerCheck check;
    for (const std::string& entry : entries) {
        std::string text = trim(entry);
        if (text.empty()) continue;
        std::optional<IpAddress> ip = parse_ip_address(text);
        if (!ip) {
            check.error = "DNS 地址格式无效：" + text;
            return check;
        }
        if (is_unspecified(*ip) || is_multicast(*ip)) {
            check.error = "DNS 地址不可用：" + text;
            return check;
        }
        std::string canonical = ip_address_text(*ip);
        bool seen = false;
        for (const std::string& s : check.servers) seen = seen || s == canonical;
        if (!seen) check.servers.push_back(std::move(canonical));
    }
    if (check.servers.size() > kMaxDnsServers) check.error = "DNS 服务器数量过多，最多支持 4 个";
    return check;
}

std::string dns_change_script(const std::vector<std::string>& servers) {
    std::string script = "$ErrorActionPreference = 'Stop';\n";
    script += "Get-NetAdapter | Where-Object {$_.Status -eq 'Up'} | ForEach-Object {\n";
    if (servers.empty()) {
        script += "    Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ResetServerAddresses\n";
    } else {
        script += "    Set-DnsClientServerAddress -InterfaceIndex $_.ifIndex -ServerAddresses @(";
        for (std::size_t i = 0; i < servers.size(); ++i) {
            if (i) script += ",";
            script += "'" + powershell_quote(servers[i]) + "'";
        }
        script += ")\n";
    }
    script += "}\n";
    return script;
}

std::string dns_servers_text(std::string_view output) {
    std::string text;
    LineReader lines(output);
    bool first = true;
    while (auto line = lines.next()) {
        if (!first) text.push_back('\n');
        first = false;
        std::size_t bar = line->find('|');
        if (bar == std::string_view::npos) {
            text += trim(*line);
        } else {
            text += trim(line->substr(0, bar));
            text += "：";
            text += trim(line->substr(bar + 1));
        }
    }
    return text;
}

std::size_t count_up_adapters(std::string_view output) {
    std::size_t count = 0;
    LineReader lines(output);
    while (auto line = lines.next()) {
        std::size_t bar = line->find('|');
        if (bar != std::string_view::npos && is_unsigned_number(trim_view(line->substr(0, bar)))) ++count;
    }
    return count;
}

CommandResult read_dns_servers() {
    CommandResult r = run_command_checked(run_powershell(kDnsReadScript));
    if (!r) return r;
    return dns_servers_text(r.value());
}

std::filesystem::path dns_backup_dir() {
    return data_root_dir() / "dns-backups";
}

CommandResult apply_dns_servers(const std::vector<std::string>& servers) {
    DnsServerCheck check = check_dns_servers(servers);
    if (check.error) return CommandError{*check.error};

    CommandResult adapters = run_process_capture(run_powershell(kUpAdaptersScript));
    if (!adapters) return adapters;
    std::size_t adapter_count = count_up_adapters(adapters.value());
    if (adapter_count == 0) return CommandError{"未检测到在线网卡"};

    CommandResult backup = write_backup();
    if (!backup) return backup;

    CommandResult changed = run_command_checked(run_powershell(dns_change_script(check.servers)));
    if (!changed) return changed;
    if (!changed.value().empty()) return changed.value() + "\n变更前配置已备份：" + backup.value();
    return "已为 " + decimal(adapter_count) + " 个在线网卡应用 DNS；变更前配置已备份：" + backup.value();
}

std::vector<std::string> dns_preset_servers(DnsPreset preset, const std::string& primary,
                                            const std::string& secondary) {
    switch (preset) {
        case DnsPreset::Auto:
            return {};
        case DnsPreset::Cloudflare:
            return {"1.1.1.1", "1.0.0.1"};
        case DnsPreset::Google:
            return {"8.8.8.8", "8.8.4.4"};
        case DnsPreset::Quad9:
            return {"9.9.9.9", "149.112.112.112"};
        case DnsPreset::Aliyun:
            return {"223.5.5.5", "223.6.6.6"};
        case DnsPreset::Tencent:
            return {"119.29.29.29", "182.254.116.116"};
        case DnsPreset::Custom:
            break;
    }
    std::vector<std::string> servers;
    for (const std::string* s : {&primary, &secondary})
        if (!trim_view(*s).empty()) servers.push_back(*s);
    return servers;
}

DnsPreset dns_preset_at_index(int index) {
    if (index < 0 || index > static_cast<int>(DnsPreset::Custom)) return DnsPreset::Auto;
    return static_cast<DnsPreset>(index);
}

void apply_dns_settings_worker(const Backend& b, DnsPreset preset, const std::string& primary,
                               const std::string& secondary) {
    CommandResult result = apply_dns_servers(dns_preset_servers(preset, primary, secondary));
    std::string text = result ? servers_text_after_change() : std::string();
    b.post([b, result, text] { apply_dns_settings_result(b, result, text); });
}

void apply_dns_row_worker(const Backend& b, const std::vector<std::string>& servers, const std::string& name,
                          std::size_t row) {
    CommandResult result = apply_dns_servers(servers);
    std::string text = result ? servers_text_after_change() : std::string();
    b.post(
        [b, name, servers, row, result, text] { apply_dns_row_result(b, name, servers, row, result, text); });
}

void apply_dns_settings_result(const Backend& b, const CommandResult& result,
                               const std::string& servers_text) {
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        s.dns_task_running = false;
        if (!result) {
            s.status_text = "DNS 应用失败";
            push_log_entry(s.log, log_entry_error("DNS 应用失败：" + result.error().text));
        } else {
            s.dns_current_text = servers_text;
            s.status_text = result.value();
            push_log_entry(s.log, log_entry_info(result.value()));
        }
        finish_counted_run(s);
        refresh_all_pages(w, s);
    });
}

void apply_dns_row_result(const Backend& b, const std::string& name, const std::vector<std::string>& servers,
                          std::size_t row, const CommandResult& result, const std::string& servers_text) {
    bool save = false;
    std::filesystem::path path;
    SettingsData snapshot;
    b.with_window([&](AppState& s, ui::MainWindow& w) {
        s.dns_task_running = false;
        finish_counted_run(s);
        if (!result) {
            s.status_text = "DNS 应用失败";
            push_log_entry(s.log, log_entry_error("应用 DNS " + name + " 失败：" + result.error().text));
        } else {
            s.settings->dns_preset = DnsPreset::Custom;
            s.settings->dns_custom_primary = servers.empty() ? std::string() : servers[0];
            s.settings->dns_custom_secondary = servers.size() < 2 ? std::string() : servers[1];
            s.dns_current_text = servers_text;
            if (row < s.dns_rows.size()) {
                DnsBenchmarkRow& r = s.dns_rows[row];
                r.state = kDnsApplied;
                r.status_text = "已应用";
                r.detail = "已应用到在线网卡：" + result.value();
            }
            s.status_text = "已应用 DNS：" + name;
            push_log_entry(s.log, log_entry_info(s.status_text));
            save = true;
            path = s.settings_path;
            snapshot = *s.settings;
        }
        refresh_all_pages(w, s);
    });
    if (save) start_settings_save(b, std::move(path), std::move(snapshot));
}

void on_apply_dns_settings(const Backend& b) {
    DnsPreset preset;
    std::string primary, secondary;
    {
        auto s = b.state.lock();
        preset = s->settings->dns_preset;
        primary = s->settings->dns_custom_primary;
        secondary = s->settings->dns_custom_secondary;
    }
    b.with_window([](AppState& s, ui::MainWindow& w) {
        s.network_view = NetworkView::Dns;
        s.dns_task_running = true;
        push_shell_state(w, s);
        push_network_flags(w, s);
    });
    begin_counted_run(b, "正在应用 DNS...");
    start_worker(
        b, [b, preset, primary, secondary] { apply_dns_settings_worker(b, preset, primary, secondary); },
        [b](const std::string& error) { apply_dns_settings_result(b, CommandError{error}, std::string()); });
}

void on_apply_dns_row(const Backend& b, int row) {
    start_row_apply(b, row, false);
}

void on_apply_fastest_dns(const Backend& b) {
    std::optional<std::size_t> fastest = b.state.lock()->fastest_dns_row;
    if (!fastest || *fastest > static_cast<std::size_t>(std::numeric_limits<int>::max())) return;
    start_row_apply(b, static_cast<int>(*fastest), true);
}

void on_dns_preset_changed(const Backend& b) {
    auto w = b.window.upgrade();
    if (!w) return;
    std::filesystem::path path;
    SettingsData snapshot;
    {
        auto s = b.state.lock();
        const ui::NetworkPort& net = ui::network_port(*w);
        s->settings->dns_custom_primary = net.get_dns_custom_primary();
        s->settings->dns_custom_secondary = net.get_dns_custom_secondary();
        s->settings->dns_preset = dns_preset_at_index(net.get_dns_preset_index());
        path = s->settings_path;
        snapshot = *s->settings;
    }
    start_settings_save(b, std::move(path), std::move(snapshot));
    auto s = b.state.lock();
    push_dns_page(*w, *s);
}

void start_startup_dns_read(const Backend& b) {
    start_worker(
        b, [b] { startup_dns_read(b); },
        [b](const std::string& error) {
            CommandResult failed = CommandError{error};
            b.with_window([&](AppState& s, ui::MainWindow& w) { apply_startup_dns_read(s, w, failed); });
        });
}

void startup_dns_read(const Backend& b) {
    CommandResult result = read_dns_servers();
    b.post_locked([result](AppState& s, ui::MainWindow& w) { apply_startup_dns_read(s, w, result); });
}

void apply_startup_dns_read(AppState& s, ui::MainWindow& w, const CommandResult& result) {
    if (result) {
        s.dns_current_text = result.value();
    } else {
        s.dns_current_text = std::string(kReadFailedPrefix) + result.error().text;
        push_log_entry(s.log, log_entry_error(s.dns_current_text));
    }
    push_dns_page(w, s);
    push_log_page(w, s);
}

}  // namespace brenvo
