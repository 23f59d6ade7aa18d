#include "backend/software/uninstall.h"

#include <algorithm>
#include <system_error>

#include "backend/clean/uninstall_keys.h"
#include "backend/frame/navigation.h"
#include "backend/pages/software_pages.h"
#include "base/unicode.h"
#include "core/command.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

using namespace std::chrono_literals;

// ERROR_ELEVATION_REQUIRED: the program asks for administrator rights.
constexpr int kElevationRequired = 740;
constexpr auto kForegroundLimit = 45s;
constexpr auto kCheckInterval = 500ms;
constexpr auto kProcessWatchFrom = 2s;
constexpr auto kSettleBeforeScan = 500ms;
constexpr int kMissesToDecide = 3;  // the fourth check in a row decides

constexpr std::string_view kUninstallerGone = "卸载程序已退出，但未确认卸载完成";

// The byte positions where a white-space character starts.
std::vector<std::size_t> whitespace_positions(std::string_view text) {
    std::vector<std::size_t> out;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (is_unicode_whitespace(decode_utf8(text, pos))) out.push_back(start);
    }
    return out;
}

// How the running processes are told apart while an uninstall is watched;
// texts as canonical_path_text writes them.
struct UninstallWatch {
    std::string uninstaller;  // a full path, or a bare file name (lower case)
    bool bare_name = false;
    std::string install_folder;  // empty: not tested
};

UninstallWatch watch_for(const SoftwareItem& item, const std::optional<std::string>& uninstaller) {
    UninstallWatch w;
    if (uninstaller && !uninstaller->empty()) {
        if (has_folder_part(*uninstaller)) {
            if (auto local = windows_path_to_local(*uninstaller)) w.uninstaller = canonical_path_text(*local);
        } else {
            w.bare_name = true;
            w.uninstaller = ascii_lowered(*uninstaller);
        }
    }
    if (auto folder = registry_path_to_local(item.install_location)) {
        std::error_code ec;
        const std::filesystem::path canonical = std::filesystem::canonical(*folder, ec);
        if (!ec) w.install_folder = canonical_path_text(canonical);
    }
    return w;
}

bool counts_as_uninstall(const std::filesystem::path& executable, const UninstallWatch& w) {
    const std::string text = canonical_path_text(executable);
    if (!w.uninstaller.empty()) {
        if (!w.bare_name && text == w.uninstaller) return true;
        if (w.bare_name && ascii_lowered(path_text(executable.filename())) == w.uninstaller) return true;
    }
    return !w.install_folder.empty() && text.size() > w.install_folder.size() &&
           text.compare(0, w.install_folder.size(), w.install_folder) == 0 &&
           text[w.install_folder.size()] == '\\';
}

std::optional<int> start_hidden(const std::string& program, const std::string& arguments) {
    ProcessStart start;
    std::optional<std::string> directory;
    if (has_folder_part(program)) {
        std::optional<std::filesystem::path> local = windows_path_to_local(program);
        if (!local || !local->is_absolute()) return oserr::kFileNotFound;
        start.program = path_to_utf8(*local);
        if (local->has_parent_path()) directory = path_to_utf8(local->parent_path());
    } else {
        // A bare name goes to the process starter's own search.
        start.program = program;
    }
    start.args = split_windows_arguments(arguments);
    start.raw_arguments = arguments;
    start.directory = directory.value_or("");
    std::optional<OsError> error = start_process_detached(start);
    if (!error) return std::nullopt;
    if (error->code != kElevationRequired) return error->code;
    return relaunch_elevated(start.program, arguments, directory);
}

UninstallOutcome finish_confirmed(const UninstallJob& job) {
    worker_clock().sleep_for(kSettleBeforeScan);
    ResidueScanOutcome scan = residue_scan(job.item, job.scope);
    if (auto* error = std::get_if<std::string>(&scan)) return UninstallFailed{std::move(*error)};
    return UninstallFinished{std::move(std::get<UninstallResult>(scan))};
}

}  // namespace

std::string uninstall_command(const SoftwareItem& item) {
    std::string command = trim(item.uninstall_string);
    if (command.empty()) command = trim(item.quiet_uninstall_string);
    return command;
}

bool has_folder_part(std::string_view program) {
    if (program.find_first_of("\\/") != std::string_view::npos) return true;
    return program.size() >= 2 && program[1] == ':';
}

bool names_its_folder(std::string_view path) {
    if (!path.empty() && (path.front() == '\\' || path.front() == '/')) return true;
    return path.size() >= 2 && path[1] == ':';
}

bool names_existing_file(std::string_view path) {
    std::optional<std::filesystem::path> local = windows_path_to_local(path);
    if (!local || !local->is_absolute()) return false;
    const fs::InfoResult info = fs::file_info(*local, /*follow_links=*/true);
    return !info.error && info.info.kind == fs::FileKind::Regular;
}

std::optional<CommandLineSplit> split_command_line(std::string_view text, const ExistingFileTest& exists) {
    const std::string_view t = trim_view(text);
    if (t.empty()) return std::nullopt;
    if (t.front() == '"') {
        const std::size_t close = t.find('"', 1);
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        return CommandLineSplit{std::string(t.substr(1, close - 1)), trim(t.substr(close + 1))};
    }
    std::vector<std::size_t> ends = whitespace_positions(t);
    const std::optional<std::size_t> first_blank = ends.empty() ? std::nullopt : std::optional(ends.front());
    ends.push_back(t.size());
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
        // `t` starts with no blank, so trimming only takes the trailing ones.
        const std::string_view candidate = trim_view(t.substr(0, *it));
        if (candidate.empty()) continue;
        const std::string expanded = expand_env_vars(candidate);
        if (!names_its_folder(expanded) || !exists(expanded)) continue;
        return CommandLineSplit{std::string(candidate), trim(t.substr(*it))};
    }
    if (!first_blank) return CommandLineSplit{std::string(t), {}};
    return CommandLineSplit{std::string(t.substr(0, *first_blank)), trim(t.substr(*first_blank))};
}

std::optional<std::string> uninstaller_program(const SoftwareItem& item) {
    std::optional<CommandLineSplit> split = split_command_line(uninstall_command(item));
    if (!split) return std::nullopt;
    return expand_env_vars(split->program);
}

EntryCheck uninstall_entry_exists(const SoftwareItem& item) {
    const std::string key = trim(item.registry_key);
    if (key.empty()) return false;
    UninstallKeyResult uninstall = open_uninstall_key(item.root_label, RegistryAccess::Read);
    if (!uninstall.ok()) {
        // Without the Uninstall key there is no entry in it either.
        if (uninstall.error == os_error_text(oserr::kFileNotFound)) return false;
        return uninstall.error;
    }
    const std::size_t cut = key.rfind('\\');
    const std::string name =
        trim(cut == std::string::npos ? std::string_view(key) : std::string_view(key).substr(cut + 1));
    if (name.empty()) return false;
    RegResult<RegistryKey> entry = uninstall.key.open_subkey(name, RegistryAccess::Read);
    if (entry.ok()) return true;
    if (entry.error == oserr::kFileNotFound) return false;
    return os_error_text(entry.error);
}

WaitOutcome wait_for_uninstall(const SoftwareItem& item, const std::optional<std::string>& uninstaller,
                               std::optional<std::chrono::nanoseconds> limit) {
    WorkerClock& clock = worker_clock();
    const std::chrono::nanoseconds start = clock.now();
    const std::chrono::nanoseconds deadline = start + limit.value_or(std::chrono::nanoseconds::zero());
    const UninstallWatch watch = watch_for(item, uninstaller);
    int absent = 0, idle = 0;
    for (;;) {
        EntryCheck exists = uninstall_entry_exists(item);
        if (auto* error = std::get_if<std::string>(&exists)) return std::move(*error);
        if (std::get<bool>(exists)) {
            absent = 0;
        } else {
            if (absent == kMissesToDecide) return WaitEnd::Confirmed;
            ++absent;
        }
        if (clock.now() - start >= kProcessWatchFrom) {
            const std::vector<ProcessImage> processes = system_info().process_images();
            const bool running = std::any_of(processes.begin(), processes.end(), [&](const ProcessImage& p) {
                return counts_as_uninstall(p.executable, watch);
            });
            if (running) {
                idle = 0;
            } else {
                if (idle == kMissesToDecide) return WaitEnd::UninstallerGone;
                ++idle;
            }
        }
        if (limit && clock.now() >= deadline) return WaitEnd::TimedOut;
        clock.sleep_for(kCheckInterval);
    }
}

UninstallOutcome run_uninstall(const UninstallJob& job) {
    const std::string command = uninstall_command(job.item);
    if (command.empty()) return UninstallFailed{"未找到卸载命令"};
    if (command.find_first_of("\r\n") != std::string::npos) return UninstallFailed{"卸载命令包含非法换行"};
    std::optional<CommandLineSplit> split = split_command_line(command);
    if (!split) return UninstallFailed{"卸载命令为空或格式无效"};
    if (std::optional<int> error = start_hidden(expand_env_vars(split->program), split->arguments))
        return UninstallFailed{os_error_text(*error)};
    WaitOutcome waited = wait_for_uninstall(job.item, uninstaller_program(job.item), kForegroundLimit);
    if (auto* error = std::get_if<std::string>(&waited)) return UninstallFailed{std::move(*error)};
    switch (std::get<WaitEnd>(waited)) {
        case WaitEnd::Confirmed:
            return finish_confirmed(job);
        case WaitEnd::UninstallerGone:
            return UninstallFailed{std::string(kUninstallerGone)};
        case WaitEnd::TimedOut:
            break;
    }
    return UninstallStillRunning{job};
}

void run_uninstall_worker(const Backend& b, const UninstallJob& job) {
    UninstallOutcome outcome = run_uninstall(job);
    b.post_locked([b, outcome = std::move(outcome)](AppState& s, ui::MainWindow& w) mutable {
        apply_uninstall_outcome(b, s, w, std::move(outcome));
    });
}

ResidueScanOutcome wait_in_background(const UninstallJob& job) {
    WaitOutcome waited = wait_for_uninstall(job.item, uninstaller_program(job.item), std::nullopt);
    if (auto* error = std::get_if<std::string>(&waited)) return std::move(*error);
    switch (std::get<WaitEnd>(waited)) {
        case WaitEnd::Confirmed:
            worker_clock().sleep_for(kSettleBeforeScan);
            return residue_scan(job.item, job.scope);
        case WaitEnd::UninstallerGone:
            return std::string(kUninstallerGone);
        case WaitEnd::TimedOut:
            break;
    }
    return std::string("后台卸载监听意外超时");
}

void background_uninstall_waiter(const Backend& b, const UninstallJob& job) {
    ResidueScanOutcome outcome = wait_in_background(job);
    b.post_locked([outcome = std::move(outcome), key = software_entry_key(job.item)](
                      AppState& s, ui::MainWindow& w) mutable {
        apply_background_uninstall(s, w, std::move(outcome), key);
    });
}

void apply_uninstall_outcome(const Backend& b, AppState& s, ui::MainWindow& w, UninstallOutcome outcome) {
    if (auto* running = std::get_if<UninstallStillRunning>(&outcome)) {
        s.status_text =
            running->job.item.display_name + " 卸载时间较长，已转入后台等待；完成后将自动扫描残留";
        push_log_entry(s.log, log_entry_warn(s.status_text));
        const std::string key = software_entry_key(running->job.item);
        if (s.background_uninstalls.insert(key).second) {
            UninstallJob job = std::move(running->job);
            // The waiter is not counted in running_tasks; one that cannot
            // start must not leave the program marked as watched.
            start_worker(
                b, [b, job] { background_uninstall_waiter(b, job); },
                [b, key](const std::string& error) {
                    b.with_window([&](AppState& st, ui::MainWindow& win) {
                        apply_background_uninstall(st, win, error, key);
                    });
                });
        }
    } else if (auto* failed = std::get_if<UninstallFailed>(&outcome)) {
        s.status_text = "卸载失败：" + failed->message;
        push_log_entry(s.log, log_entry_error(s.status_text));
    } else {
        apply_uninstall_result(s, std::move(std::get<UninstallFinished>(outcome).result));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void apply_background_uninstall(AppState& s, ui::MainWindow& w, ResidueScanOutcome outcome,
                                const std::string& key) {
    if (!s.background_uninstalls.count(key)) return;
    if (auto* error = std::get_if<std::string>(&outcome)) {
        s.background_uninstalls.erase(key);
        s.status_text = "后台确认卸载状态失败：" + *error;
        push_log_entry(s.log, log_entry_error(s.status_text));
    } else {
        apply_uninstall_result(s, std::move(std::get<UninstallResult>(outcome)));
    }
    refresh_all_pages(w, s);
}

void on_uninstall_software(const Backend& b, int row) {
    std::optional<UninstallJob> job;
    {
        auto s = b.state.lock();
        std::optional<SoftwareItem> item = software_entry_at(*s, row);
        if (!item) return;
        job = UninstallJob{*item, residue_scope_for(*s, *item)};
        start_counted_run(*s);
        s->status_text = "正在启动并等待卸载完成...";
        if (auto w = b.window.upgrade()) show_busy(*w, *s);
    }
    start_worker(
        b, [b, job = *job] { run_uninstall_worker(b, job); },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_uninstall_outcome(b, s, w, UninstallFailed{error});
            });
        });
}

}  // namespace brenvo
