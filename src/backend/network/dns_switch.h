#pragma once
// The DNS switcher: reads the DNS servers in use and changes them for every
// adapter that is up, to a preset, the custom pair, a benchmark row or the
// fastest row, after saving the current configuration under the data root.
//
// Only the canonical text of a validated address ever reaches a script, and
// adapter names never do: the change script walks the adapters itself.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/bridge.h"
#include "core/command.h"

namespace brenvo {

constexpr std::size_t kMaxDnsServers = 4;

// Prints one "<alias>|<servers>" line per IPv4 interface.
extern const std::string_view kDnsReadScript;
// Prints one "<ifIndex>|<name>" line per adapter that is up.
extern const std::string_view kUpAdaptersScript;

struct DnsServerCheck {
    std::vector<std::string> servers;  // canonical, each once, in first-seen order
    std::optional<std::string> error;  // set when the list cannot be applied
};
// Trims each entry and skips blank ones. Fails with "DNS 地址格式无效：" or
// "DNS 地址不可用：" (unspecified, multicast) followed by the trimmed text, or
// "DNS 服务器数量过多，最多支持 4 个".
DnsServerCheck check_dns_servers(const std::vector<std::string>& entries);

// The change script for validated canonical addresses; none resets the
// adapters to automatically obtained servers.
std::string dns_change_script(const std::vector<std::string>& servers);

// The reader's output as shown: "<alias>：<servers>" per line.
std::string dns_servers_text(std::string_view output);
// Lines of the adapter script that name an adapter: an unsigned number before
// the first "|" (trimmed) and a part after it, which may be empty.
std::size_t count_up_adapters(std::string_view output);

// Worker threads. The servers in use as text; a failed read (start failure or
// a non-zero exit) is an error and never a text to show or back up.
CommandResult read_dns_servers();
// The folder of the backups: "dns-backups" under the data root.
std::filesystem::path dns_backup_dir();
// Validates, finds the adapters that are up, backs up the current servers,
// then runs the change. Success: the message to show; a change script that
// exits with a non-zero code is a failure with its output.
CommandResult apply_dns_servers(const std::vector<std::string>& servers);

// The servers a preset applies (Custom: the two custom texts, blank ones dropped).
std::vector<std::string> dns_preset_servers(DnsPreset preset, const std::string& primary,
                                            const std::string& secondary);
// The preset of the window's index 0..6; any other index is Auto.
DnsPreset dns_preset_at_index(int index);

// Worker bodies and their UI tasks.
void apply_dns_settings_worker(const Backend& b, DnsPreset preset, const std::string& primary,
                               const std::string& secondary);
void apply_dns_row_worker(const Backend& b, const std::vector<std::string>& servers, const std::string& name,
                          std::size_t row);
void apply_dns_settings_result(const Backend& b, const CommandResult& result,
                               const std::string& servers_text);
void apply_dns_row_result(const Backend& b, const std::string& name, const std::vector<std::string>& servers,
                          std::size_t row, const CommandResult& result, const std::string& servers_text);

// The start-up read: starts the thread, its body, and the task that shows the
// text (or "加载 DNS 信息失败：" and the error, also logged).
void start_startup_dns_read(const Backend& b);
void startup_dns_read(const Backend& b);
void apply_startup_dns_read(AppState& s, ui::MainWindow& w, const CommandResult& result);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_apply_dns_settings(const Backend& b);
void on_apply_dns_row(const Backend& b, int row);
void on_apply_fastest_dns(const Backend& b);
void on_dns_preset_changed(const Backend& b);

}  // namespace brenvo
