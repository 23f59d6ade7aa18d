#pragma once
// The registry tool: uninstall entries of programs that are gone, found in the
// Uninstall keys of the machine's 64-bit and 32-bit views and of the current
// user, and their removal: each key is exported with reg.exe into a backup
// file first and deleted with its subtree only once that file is written.
// The key reading and removal it shares with other features are in
// backend/clean/uninstall_keys.h.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/clean/uninstall_keys.h"
#include "backend/frame/helper_protocol.h"
#include "backend/frame/progress.h"
#include "core/app_state.h"
#include "core/bridge.h"
#include "core/clean_records.h"
#include "platform/registry.h"

namespace brenvo {

inline constexpr std::string_view kRegistryCleanReason = "安装目录与卸载程序均不存在";

// Whether a Windows path names something that exists here. A relative path
// names no fixed place and does not; a path whose state cannot be read
// (access denied) counts as existing, so that nothing is reported gone on a
// guess.
bool windows_path_exists(std::string_view path);
// The same for a program: a bare name ("MsiExec.exe") is looked up as Windows
// looks programs up, in %SystemRoot%\System32, %SystemRoot% and the folders
// of PATH (with ".exe" added to a name without extension), never in the
// working folder.
bool program_path_exists(std::string_view program);

struct RegistryScanOutcome {
    std::vector<RegistryCleanupEntry> items;  // by name in lower case, then root, then subkey
    std::string error;                        // "扫描已取消" when stopped
    bool ok() const { return error.empty(); }
};
// Reports (done of 3, label): 0 "正在准备扫描注册表...", then i and i + 1 with
// the root's label for each root, then 3 "正在汇总注册表扫描结果...".
using RegistryScanProgress = std::function<void(std::uint64_t done, std::string_view label)>;
// An entry is reported when it has a DisplayName, its InstallLocation (expanded,
// unquoted) is set and missing, and its uninstaller (QuietUninstallString, else
// UninstallString) names no program that exists.
RegistryScanOutcome scan_invalid_uninstall_entries(const RegistryScanProgress& report,
                                                   const CancelToken* cancel);

// A key that stayed, as the target named it ("HKCU\\Software\\...\\Uninstall\\X"),
// and why.
struct RegistryCleanFailure {
    std::string key;
    std::string reason;
};
struct RegistryCleanOutcome {
    std::string summary;  // "已清理 N 个注册表项，跳过 M 个，失败 K 个"
    std::string error;    // "清理失败 K 个" when nothing was cleaned and something failed
    std::vector<RegistryCleanFailure> failures;  // the K keys, in target order
    bool ok() const { return error.empty(); }
};
// (done, total, text) per target.
using RegistryCleanProgress =
    std::function<void(std::uint64_t done, std::uint64_t total, std::string_view text)>;
using RegistryKeyCleaner =
    std::function<RegistryKeyCleanOutcome(const std::string& root_name, const std::string& subkey)>;
// Cleans the targets in order with `clean` and counts what came of each: the
// registry tool's clean and the elevated registry-clean mode. The deletions
// are one RegistryBatch of the process's registry; when it cannot be stored,
// every key counted as deleted counts as failed.
RegistryCleanOutcome clean_registry_entries(const std::vector<RegistryCleanupEntry>& targets,
                                            const RegistryCleanProgress& report,
                                            const RegistryKeyCleaner& clean = clean_registry_keys);

// ---- Handlers and tasks (UI thread)
void on_scan_registry(const Backend& b);
void on_toggle_registry_item(const Backend& b, int row, bool checked);
void on_select_all_registry(const Backend& b, bool checked);
void on_clean_registry(const Backend& b);

void apply_registry_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r);
void apply_registry_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const RegistryScanOutcome& r);
struct RegistryCleanRun {
    std::vector<RegistryCleanupEntry> targets;
    SelectionKeys keys;
};
void apply_registry_clean_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r);
void apply_registry_clean_result(AppState& s, ui::MainWindow& w, const RegistryCleanRun& run,
                                 const RegistryCleanOutcome& r);

#ifndef _WIN32
// ---- reg.exe on this machine (Windows runs its own, from the system folder)
// The export tool of this program (brenvo-reg) beside the running executable.
inline constexpr std::string_view kRegExportToolName = "brenvo-reg";
std::filesystem::path reg_export_tool_path();
// Registers the tool as the stand-in for reg.exe, unless a stand-in is
// registered already.
void ensure_reg_export_standin(const std::filesystem::path& tool = reg_export_tool_path());
#endif

}  // namespace brenvo
