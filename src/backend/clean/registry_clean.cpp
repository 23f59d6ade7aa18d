#include "backend/clean/registry_clean.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "backend/frame/navigation.h"
#include "backend/pages/clean_pages.h"
#include "backend/pages/page_setters.h"
#include "base/unicode.h"
#include "core/backend_sync.h"
#include "core/command.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/registry_read.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "system/quarantine.h"
#include "system/software_inventory.h"
#include "window/ports/clean.h"

namespace brenvo {
namespace {

struct RootName {
    std::string_view name;
    RegistryRoot view;
    // The Uninstall key by the name reg.exe exports it under, and the view
    // switch (empty: none). A backup is restored by importing it as it is
    // (`reg import`, or a double click), which writes the keys its text
    // names into the 64-bit view: the 32-bit view's key is exported by its
    // name there, below WOW6432Node. Exported with /reg:32 the file would
    // name it as the 32-bit view does, and the import would put it into the
    // 64-bit view's key of that name.
    std::string_view export_key;
    std::string_view view_switch;
};

constexpr RootName kRootNames[] = {
    {"HKLM64", RegistryRoot::Hklm64,
     "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/reg:64"},
    {"HKEY_LOCAL_MACHINE", RegistryRoot::Hklm64,
     "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/reg:64"},
    {"HKLM32", RegistryRoot::Hklm32,
     "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/reg:64"},
    {"HKCU", RegistryRoot::Hkcu, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
     ""},
    {"HKEY_CURRENT_USER", RegistryRoot::Hkcu,
     "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", ""},
};

const RootName* find_root(std::string_view name) {
    for (const auto& r : kRootNames)
        if (r.name == name) return &r;
    return nullptr;
}

// The scan's roots, in scan order, with their progress labels.
struct ScanRoot {
    std::string_view name;
    std::string_view label;
};
constexpr ScanRoot kScanRoots[] = {
    {"HKLM64", "HKEY_LOCAL_MACHINE"},
    {"HKLM32", "HKEY_LOCAL_MACHINE"},
    {"HKCU", "HKEY_CURRENT_USER"},
};

RegistryKeyCleanOutcome failed(std::string text) {
    return {RegistryKeyCleanOutcome::Kind::Failed, std::move(text)};
}
RegistryKeyCleanOutcome skipped() {
    return {RegistryKeyCleanOutcome::Kind::Skipped, {}};
}

// Every character but ASCII letters and digits as "_".
std::string file_safe_root(std::string_view root) {
    std::string out(root);
    for (char& c : out) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) c = '_';
    }
    return out;
}

std::string cleaned(const RegistryKey& key, std::string_view name) {
    return registry_text_value(read_registry_string(key, name));
}

// An install folder written between double quotes names the folder inside them.
std::string unquoted(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return trim(std::string_view(text).substr(1, text.size() - 2));
    return text;
}

bool has_folder_part(std::string_view program) {
    if (program.find_first_of("\\/") != std::string_view::npos) return true;
    return program.size() >= 2 && program[1] == ':';
}

bool has_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

// Where Windows looks for a program named without a folder.
std::vector<std::filesystem::path> program_search_folders() {
    std::vector<std::filesystem::path> out;
    if (auto root = windows_env_folder("SystemRoot")) {
        out.push_back(join_windows_subpath(*root, "System32"));
        out.push_back(*root);
    }
    const WindowsEnvironment& env = windows_environment();
    const std::string path = env.get("PATH").value_or("");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = unquoted(trim(std::string_view(path).substr(start, end - start)));
        if (!entry.empty()) {
            auto local = windows_path_to_local(expand_windows_environment(entry, env), env);
            // A relative entry would name a folder under the working folder.
            if (local && local->is_absolute()) out.push_back(*local);
        }
        start = end + 1;
    }
    return out;
}

bool local_path_exists(const std::filesystem::path& p) {
    fs::InfoResult info = fs::file_info(p, /*follow_links=*/true);
    if (info.error)
        return info.error->code != oserr::kFileNotFound && info.error->code != oserr::kPathNotFound;
    return info.info.kind != fs::FileKind::Missing;
}

// An Uninstall entry as the scan judges it: reported when it has a name, its
// install folder is set and missing and its uninstaller names no program
// that exists; else why not, as a refusal says it.
struct StaleCheck {
    std::optional<std::string> name;  // set: reported
    std::string live;                 // else what is still there
};
StaleCheck check_stale_entry(const RegistryKey& entry) {
    std::string name = cleaned(entry, "DisplayName");
    if (name.empty()) return {std::nullopt, "没有显示名称"};
    const std::string location = unquoted(expand_env_vars(cleaned(entry, "InstallLocation")));
    if (location.empty()) return {std::nullopt, "未记录安装目录"};
    if (windows_path_exists(location)) return {std::nullopt, "安装目录 " + location + " 仍然存在"};
    std::string command = expand_env_vars(cleaned(entry, "QuietUninstallString"));
    if (command.empty()) command = expand_env_vars(cleaned(entry, "UninstallString"));
    if (std::optional<std::string> program = extract_program_path(command)) {
        const std::string expanded = expand_env_vars(*program);
        if (program_path_exists(expanded)) return {std::nullopt, "卸载程序 " + expanded + " 仍然存在"};
    }
    return {std::move(name), {}};
}

void push_registry_pages(AppState& s, ui::MainWindow& w) {
    BackendSyncGuard sync(w);
    push_overview_page(w, s);
    push_registry_list(w, s);
}

std::string counts_summary(std::uint64_t cleaned, std::uint64_t skipped, std::uint64_t failed) {
    return "已清理 " + decimal(cleaned) + " 个注册表项，跳过 " + decimal(skipped) + " 个，失败 " +
           decimal(failed) + " 个";
}

}  // namespace

UninstallKeyResult open_uninstall_key(std::string_view root_name, RegistryAccess access) {
    UninstallKeyResult out;
    const RootName* root = find_root(root_name);
    if (!root) {
        out.error = "未知注册表根：" + std::string(root_name);
        return out;
    }
    RegResult<RegistryKey> key = open_registry_key(root->view, kUninstallKeyPath, access);
    if (!key.ok()) {
        out.error = os_error_text(key.error);
        return out;
    }
    out.key = std::move(key.value);
    return out;
}

namespace {

// clean_registry_keys; with `only_stale`, clean_stale_registry_key.
RegistryKeyCleanOutcome clean_uninstall_key(const std::string& root_name, const std::string& subkey,
                                            bool only_stale) {
    if (trim(subkey).empty()) return skipped();
    UninstallKeyResult uninstall = open_uninstall_key(root_name, RegistryAccess::Write);
    if (!uninstall.ok()) return failed(uninstall.error);
    const std::size_t cut = subkey.rfind('\\');
    // Only the last name counts: nothing outside this root's Uninstall key is touched.
    const std::string name =
        trim(cut == std::string::npos ? std::string_view(subkey) : std::string_view(subkey).substr(cut + 1));
    if (name.empty()) return skipped();
    RegResult<RegistryKey> existing = uninstall.key.open_subkey(name, RegistryAccess::Read);
    if (!existing.ok() && existing.error == oserr::kFileNotFound) return skipped();
    // Read again at each check: a scan's finding may have come back to life.
    // Why the key must stay, or nullopt.
    auto not_stale = [&]() -> std::optional<std::string> {
        RegResult<RegistryKey> now = uninstall.key.open_subkey(name, RegistryAccess::Read);
        if (!now.ok()) return os_error_text(now.error);
        StaleCheck check = check_stale_entry(now.value);
        if (check.name) return std::nullopt;
        return std::string(kRefusedLiveUninstallEntry) + "：" + check.live;
    };
    if (only_stale)
        if (auto why = not_stale()) return failed(std::move(*why));

    const RootName* root = find_root(root_name);
    if (!root) return failed("未知注册表根：" + root_name);
    const std::string full_key = std::string(root->export_key) + "\\" + name;

    const std::filesystem::path folder = data_root_dir() / "registry-backups" / compact_timestamp();
    if (auto err = fs::create_directories(folder)) return failed(err->text());
    // The name is UTF-8: as a path it must not pass through the narrow code page.
    const std::string item = quarantine_item_name(path_from_utf8(name));
    const std::filesystem::path file =
        folder / path_from_utf8(file_safe_root(root_name) + "-" + item + ".reg");

    ProcessStart start;
    start.program = system_program_path("reg.exe");
    start.args = {"export", full_key, path_text(file), "/y"};
    if (!root->view_switch.empty()) start.args.emplace_back(root->view_switch);
    ProcessOutcome run = run_process(start);
    if (auto* err = std::get_if<OsError>(&run)) return failed(err->text());
    const auto& result = std::get<ProcessResult>(run);
    if (result.exit_code != 0) {
        std::string output = command_output_text(result.stdout_bytes, result.stderr_bytes);
        return failed("注册表备份失败：" + (output.empty() ? full_key : output));
    }
    // The key goes only once its backup is there: a tool that claims success
    // without leaving the file does not count.
    fs::InfoResult backup = fs::file_info(file, true);
    if (backup.error || backup.info.kind != fs::FileKind::Regular || backup.info.size == 0)
        return failed("注册表备份失败：未写入备份文件 " + path_text(file));

    if (only_stale)
        if (auto why = not_stale()) return failed(std::move(*why));
    const int err = uninstall.key.delete_tree(name);
    if (err == 0) return {RegistryKeyCleanOutcome::Kind::Deleted, {}};
    if (err == oserr::kFileNotFound) return skipped();
    return failed(os_error_text(err));
}

}  // namespace

RegistryKeyCleanOutcome clean_registry_keys(const std::string& root_name, const std::string& subkey) {
    return clean_uninstall_key(root_name, subkey, /*only_stale=*/false);
}

RegistryKeyCleanOutcome clean_stale_registry_key(const std::string& root_name, const std::string& subkey) {
    return clean_uninstall_key(root_name, subkey, /*only_stale=*/true);
}

bool windows_path_exists(std::string_view path) {
    std::optional<std::filesystem::path> local = windows_path_to_local(path);
    if (!local || !local->is_absolute()) return false;
    return local_path_exists(*local);
}

bool program_path_exists(std::string_view program) {
    if (program.empty()) return false;
    if (has_folder_part(program)) return windows_path_exists(program);
    std::vector<std::string> names = {std::string(program)};
    if (!has_extension(program)) names.push_back(std::string(program) + ".exe");
    for (const auto& folder : program_search_folders())
        for (const auto& n : names)
            if (local_path_exists(folder / path_from_utf8(n))) return true;
    return false;
}

RegistryScanOutcome scan_invalid_uninstall_entries(const RegistryScanProgress& report,
                                                   const CancelToken* cancel) {
    RegistryScanOutcome out;
    auto say = [&](std::uint64_t done, std::string_view label) {
        if (report) report(done, label);
    };
    auto stopped = [&] {
        if (!cancel || !cancel->cancelled()) return false;
        out.items.clear();
        out.error = "扫描已取消";
        return true;
    };
    std::vector<UninstallKeyResult> keys;
    for (const auto& root : kScanRoots) keys.push_back(open_uninstall_key(root.name, RegistryAccess::Read));
    say(0, "正在准备扫描注册表...");
    for (std::uint64_t i = 0; i < std::size(kScanRoots); ++i) {
        const ScanRoot& root = kScanRoots[i];
        if (stopped()) return out;
        say(i, root.label);
        if (keys[i].ok()) {
            SubkeyEnumeration names(keys[i].key);
            while (std::optional<std::string> subkey = next_subkey_name(names)) {
                if (stopped()) return out;
                RegResult<RegistryKey> entry = keys[i].key.open_subkey(*subkey, RegistryAccess::Read);
                if (!entry.ok()) continue;
                const std::optional<std::string> name = check_stale_entry(entry.value).name;
                if (!name) continue;
                out.items.push_back(RegistryCleanupEntry{*name, std::string(root.name),
                                                         std::string(kUninstallKeyPath) + "\\" + *subkey,
                                                         std::string(kRegistryCleanReason)});
            }
        }
        say(i + 1, root.label);
    }
    struct Keyed {
        std::string name;
        RegistryCleanupEntry entry;
    };
    std::vector<Keyed> keyed;
    for (auto& e : out.items) keyed.push_back({unicode_lower(e.name), std::move(e)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.name != b.name) return a.name < b.name;
        if (a.entry.registry_root != b.entry.registry_root)
            return a.entry.registry_root < b.entry.registry_root;
        return a.entry.registry_subkey < b.entry.registry_subkey;
    });
    out.items.clear();
    for (auto& k : keyed) out.items.push_back(std::move(k.entry));
    say(3, "正在汇总注册表扫描结果...");
    return out;
}

RegistryCleanOutcome clean_registry_entries(const std::vector<RegistryCleanupEntry>& targets,
                                            const RegistryCleanProgress& report,
                                            const RegistryKeyCleaner& clean) {
    auto say = [&](std::uint64_t done, std::uint64_t total, std::string_view text) {
        if (report) report(done, total, text);
    };
    const std::uint64_t n = targets.size();
    say(0, n, "正在清理注册表项...");
    std::uint64_t cleaned_count = 0, skipped_count = 0, failed_count = 0;
    RegistryCleanOutcome out;
    // Where each failure goes in target order, for the deleted keys that a
    // store refusing the batch turns into failures.
    std::vector<std::pair<std::size_t, const RegistryCleanupEntry*>> deleted;
    auto key_of = [](const RegistryCleanupEntry& t) { return t.registry_root + "\\" + t.registry_subkey; };
    // The deletions are stored together once every key is backed up: the
    // backups still read each key as it was, and a store that cannot take
    // them keeps every key.
    RegistryBatch batch(registry());
    for (std::uint64_t k = 0; k < n; ++k) {
        const RegistryCleanupEntry& t = targets[k];
        RegistryKeyCleanOutcome one = clean(t.registry_root, t.registry_subkey);
        switch (one.kind) {
            case RegistryKeyCleanOutcome::Kind::Deleted:
                ++cleaned_count;
                deleted.emplace_back(out.failures.size(), &t);
                break;
            case RegistryKeyCleanOutcome::Kind::Skipped:
                ++skipped_count;
                break;
            case RegistryKeyCleanOutcome::Kind::Failed:
                ++failed_count;
                out.failures.push_back({key_of(t), std::move(one.error)});
                break;
        }
        say(k + 1, n, t.name);
    }
    if (const int error = batch.commit(); error != 0) {
        failed_count += cleaned_count;
        cleaned_count = 0;
        // From the last, so that each earlier place stays where it was.
        for (auto it = deleted.rbegin(); it != deleted.rend(); ++it)
            out.failures.insert(out.failures.begin() + static_cast<std::ptrdiff_t>(it->first),
                                {key_of(*it->second), os_error_text(error)});
    }
    say(n, n, "清理完成");
    if (cleaned_count == 0 && failed_count > 0)
        out.error = "清理失败 " + decimal(failed_count) + " 个";
    else
        out.summary = counts_summary(cleaned_count, skipped_count, failed_count);
    return out;
}

// ---- Handlers, workers and tasks ---------------------------------------

namespace {

void registry_scan_worker(const Backend& b, const RunTicket& ticket) {
    ProgressReporter reporter = make_scan_reporter(b, ticket.request_id, apply_registry_scan_progress);
    std::string error;
    RegistryScanOutcome out = run_guarded(
        [&] {
            return scan_invalid_uninstall_entries(
                [&](std::uint64_t done, std::string_view label) { reporter.step_of_three(done, label); },
                &ticket.cancel);
        },
        error);
    if (!error.empty()) {
        out.items.clear();
        out.error = error;
    }
    const std::uint64_t id = ticket.request_id;
    b.post_locked([id, out = std::move(out)](AppState& s, ui::MainWindow& w) {
        apply_registry_scan_result(s, w, id, out);
    });
}

void registry_clean_worker(const Backend& b, const RegistryCleanRun& run) {
    ProgressReporter reporter = make_plain_reporter(b, apply_registry_clean_progress);
    std::string error;
    RegistryCleanOutcome out = run_guarded(
        [&] {
            return clean_registry_entries(run.targets, [&](std::uint64_t d, std::uint64_t t,
                                                           std::string_view text) { reporter(d, t, text); });
        },
        error);
    if (!error.empty()) out = RegistryCleanOutcome{{}, error};
    b.post_locked([run, out = std::move(out)](AppState& s, ui::MainWindow& w) {
        apply_registry_clean_result(s, w, run, out);
    });
}

}  // namespace

void on_scan_registry(const Backend& b) {
    RunTicket ticket;
    {
        auto s = b.state.lock();
        // The clean's progress and text stay as they are while the scan runs.
        const float clean_progress = s->clean_task_progress;
        const std::string clean_text = s->clean_status_text;
        auto t = begin_tool_scan(*s);
        if (!t) return;
        ticket = *t;
        s->clean_task_progress = clean_progress;
        s->clean_status_text = clean_text;
        s->cleanup_tool = CleanupTool::Registry;
        s->scan_status_text = "正在准备注册表扫描...";
        s->registry_selection.clear();
        s->status_text = "正在扫描注册表...";
        if (auto w = b.window.upgrade()) {
            BackendSyncGuard sync(*w);
            push_shell_state(*w, *s);
            push_registry_pages(*s, *w);
        }
    }
    const std::uint64_t id = ticket.request_id;
    start_worker(
        b, [b, ticket] { registry_scan_worker(b, ticket); },
        [b, id](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                RegistryScanOutcome out;
                out.error = error;
                apply_registry_scan_result(s, w, id, out);
            });
        });
}

void apply_registry_scan_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    if (!scan_report_is_current(s, r)) return;
    s.cleanup_tool = CleanupTool::Registry;
    s.scan_progress = progress_fraction(r.done, 3);
    // A full-width opening and an ASCII closing parenthesis, as the tool page shows them.
    s.scan_status_text = r.done >= 3 ? std::string("正在整理扫描结果...")
                                     : "正在扫描 " + r.text + "（" + decimal(r.done + 1) + "/3)";
    push_shell_state(w, s);
}

void apply_registry_scan_result(AppState& s, ui::MainWindow& w, std::uint64_t request_id,
                                const RegistryScanOutcome& r) {
    if (!accept_tool_scan_result(s, request_id)) return;
    s.scan_running = false;
    s.cleanup_tool = CleanupTool::Registry;
    if (!r.ok()) {
        s.scan_progress = 0;
        s.scan_status_text = "注册表扫描失败";
        s.status_text = "注册表扫描失败";
        push_log_entry(s.log, log_entry_error("注册表扫描失败：" + r.error));
    } else {
        s.registry_items = r.items;
        s.registry_scanned = true;
        s.scan_progress = 1;
        s.scan_status_text = "注册表扫描完成";
        s.status_text = r.items.empty() ? std::string("未发现可清理的注册表项")
                                        : "已找到 " + decimal(r.items.size()) + " 个可清理注册表项";
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void on_toggle_registry_item(const Backend& b, int row, bool checked) {
    auto s = b.state.lock();
    if (row < 0 || static_cast<std::size_t>(row) >= s->registry_items.size()) return;
    const std::string key = registry_selection_key(s->registry_items[static_cast<std::size_t>(row)]);
    if (checked)
        s->registry_selection.insert(key);
    else
        s->registry_selection.erase(key);
    if (auto w = b.window.upgrade()) push_registry_pages(*s, *w);
}

void on_select_all_registry(const Backend& b, bool checked) {
    auto s = b.state.lock();
    s->registry_selection.clear();
    if (checked)
        for (const auto& e : s->registry_items) s->registry_selection.insert(registry_selection_key(e));
    if (auto w = b.window.upgrade()) push_registry_pages(*s, *w);
}

void on_clean_registry(const Backend& b) {
    RegistryCleanRun run;
    {
        // Neither a running scan nor a running clean holds this back, and the
        // open tool page stays: a second press cleans the same keys again,
        // and what the first run deleted counts as skipped.
        auto s = b.state.lock();
        for (const auto& e : s->registry_items) {
            const std::string key = registry_selection_key(e);
            if (s->registry_selection.empty() || s->registry_selection.count(key)) {
                run.targets.push_back(e);
                run.keys.insert(key);
            }
        }
        if (run.targets.empty()) {
            s->status_text = "没有可清理的注册表项";
            push_log_entry(s->log, log_entry_info("检查到没有可清理的注册表项"));
            if (auto w = b.window.upgrade()) {
                BackendSyncGuard sync(*w);
                push_shell_state(*w, *s);
                push_log_page(*w, *s);
            }
            return;
        }
        start_counted_run(*s);
        s->clean_running = true;
        s->clean_task_progress = 0;
        s->clean_status_text = "正在清理注册表...";
        if (auto w = b.window.upgrade()) push_shell_state(*w, *s);
    }
    start_worker(
        b, [b, run] { registry_clean_worker(b, run); },
        [b, run](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_registry_clean_result(s, w, run, RegistryCleanOutcome{{}, error});
            });
        });
}

void apply_registry_clean_progress(AppState& s, ui::MainWindow& w, const ProgressReport& r) {
    s.clean_task_progress = r.total == 0 ? 1.0f : progress_fraction(r.done, r.total);
    s.clean_status_text = r.text;
    push_shell_state(w, s);
}

void apply_registry_clean_result(AppState& s, ui::MainWindow& w, const RegistryCleanRun& run,
                                 const RegistryCleanOutcome& r) {
    s.clean_running = false;
    finish_counted_run(s);
    if (!r.ok()) {
        s.clean_task_progress = 0;
        s.clean_status_text = "注册表清理失败";
        s.status_text = "清理注册表失败";
        push_log_entry(s.log, log_entry_error("清理注册表失败：" + r.error));
    } else {
        std::erase_if(s.registry_items, [&](const RegistryCleanupEntry& e) {
            return run.keys.count(registry_selection_key(e)) > 0;
        });
        for (const auto& k : run.keys) s.registry_selection.erase(k);
        s.clean_task_progress = 1;
        s.clean_status_text = "注册表清理完成";
        s.status_text = r.summary;
        push_log_entry(s.log, log_entry_info(r.summary));
    }
    BackendSyncGuard sync(w);
    push_registry_pages(s, w);
    push_shell_state(w, s);
    push_log_page(w, s);
}

#ifndef _WIN32
std::filesystem::path reg_export_tool_path() {
    std::variant<std::string, OsError> self = current_executable_path();
    if (auto* path = std::get_if<std::string>(&self))
        return path_from_utf8(*path).parent_path() / path_from_utf8(kRegExportToolName);
    return path_from_utf8(kRegExportToolName);
}

void ensure_reg_export_standin(const std::filesystem::path& tool) {
    if (has_program_standin("reg.exe")) return;
    register_program_standin_executable("reg.exe", tool.string());
}
#endif

}  // namespace brenvo
