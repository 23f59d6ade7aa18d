#include "backend/startup/startup_elevation.h"

#include <exception>
#include <mutex>

#include "backend/frame/helper_protocol.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_items.h"
#include "core/command.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/system_info.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"

namespace brenvo {

namespace {

std::mutex g_options_mu;
std::optional<ElevatedStartupOptions> g_options;

bool approval_needs_admin(const std::optional<StartupApprovalLocation>& a) {
    return a && a->root != RegistryRoot::Hkcu;
}

// A path as one quoted argument of the helper's parameter text. The paths end
// in ".json", so no backslash can run into the closing quote.
std::string quoted_argument(const std::filesystem::path& p) {
    std::string q = quote_windows_argument(path_to_system_text(p));
    if (q.empty() || q.front() != '"') q = "\"" + q + "\"";
    return q;
}

// An entry switched by its StartupApproved value alone.
PlannedStartupOperation approval_plan(const StartupItem& item, bool wanted, const char* missing) {
    PlannedStartupOperation plan;
    if (!item.approval) {
        plan.error = missing;
        return plan;
    }
    plan.operation = StartupOperationApproved{*item.approval, wanted};
    plan.elevated = approval_needs_admin(item.approval);
    return plan;
}

void remove_exchange_files(const std::filesystem::path& request, const std::filesystem::path& result) {
    fs::remove_file(request);
    fs::remove_file(result);
}

}  // namespace

PlannedStartupOperation plan_startup_operation(const StartupItem& item, bool wanted) {
    PlannedStartupOperation plan;
    if (const auto* r = std::get_if<StartupRegistryLocation>(&item.location)) {
        if (!r->toggle_by_move) return approval_plan(item, wanted, "缺少启动项状态信息");
        plan.operation = StartupOperationRegistryBackup{
            r->root, r->subkey, r->value_name, r->value, r->disabled_id, item.approval, wanted};
        plan.elevated = r->root != RegistryRoot::Hkcu || approval_needs_admin(item.approval);
        return plan;
    }
    const auto& f = std::get<StartupFolderLocation>(item.location);
    if (!f.in_backup) return approval_plan(item, wanted, "缺少启动文件夹状态信息");
    plan.operation = StartupOperationFolderBackup{item.id,       item.name,       item.source,   f.path,
                                                  f.backup_path, f.metadata_path, item.approval, wanted};
    const std::optional<std::filesystem::path> programdata = windows_env_folder("PROGRAMDATA");
    plan.elevated = approval_needs_admin(item.approval) || (programdata && path_within(f.path, *programdata));
    return plan;
}

void set_elevated_startup_options_for_testing(std::optional<ElevatedStartupOptions> options) {
    std::lock_guard lock(g_options_mu);
    g_options = std::move(options);
}

ElevatedStartupOptions elevated_startup_options() {
    std::lock_guard lock(g_options_mu);
    return g_options ? *g_options : ElevatedStartupOptions{};
}

std::optional<std::string> run_elevated_startup_operation(const StartupOperation& op,
                                                          const ElevatedStartupOptions& options) {
    // The helper starts in the program's own folder: it gets absolute paths.
    std::error_code ec;
    std::filesystem::path dir =
        options.requests_dir.empty() ? data_root_dir() / "startup-requests" : options.requests_dir;
    dir = std::filesystem::absolute(dir, ec);
    if (ec) return "创建启动项请求失败：" + os_error_text(windows_code_from_errno(ec.value()));
    if (auto err = fs::create_directories(dir)) return "创建启动项请求失败：" + err->text();
    {
        // The elevated copy reads requests only from a folder no one else
        // may write to.
        const fs::NoLinkDir held(dir, dir, false);
        if (held.ok()) held.restrict_writes_to_owner();
    }

    const std::string base = compact_timestamp() + "-" + decimal(system_info().current_process_id());
    const std::filesystem::path request = dir / (base + ".request.json");
    const std::filesystem::path result = dir / (base + ".result.json");
    const StartupOperationJson json = serialize_startup_operation(op);
    if (!json.json) return "生成启动项请求失败：" + json.error;
    // Never onto an existing name: another switch of the same millisecond
    // keeps its own request.
    if (auto err = write_text_file(request, *json.json, FileCreate::NewOnly))
        return "写入启动项请求失败：" + *err;

    const auto exe = options.executable ? options.executable() : current_executable_path();
    if (const auto* err = std::get_if<OsError>(&exe)) {
        fs::remove_file(request);
        return "获取程序路径失败：" + err->text();
    }
    const std::string& program_text = std::get<std::string>(exe);
    const std::filesystem::path program = path_from_utf8(program_text);
    const std::string parameters =
        std::string(kElevatedStartupSwitch) + " " + quoted_argument(request) + " " + quoted_argument(result);
    if (std::optional<int> code =
            relaunch_elevated(program_text, parameters, path_to_system_text(program.parent_path()))) {
        remove_exchange_files(request, result);
        if (*code == oserr::kCancelled) return std::string("已取消管理员权限确认，启动项状态未更改");
        return "启动管理员启动项程序失败：" + os_error_text(*code);
    }

    // The helper creates the result only by renaming a finished file onto
    // it, so a result that exists is complete.
    WorkerClock& clock = worker_clock();
    const auto deadline = clock.now() + options.deadline;
    while (!fs::path_exists(result)) {
        if (clock.now() >= deadline) {
            remove_exchange_files(request, result);
            return std::string("等待管理员启动项程序返回结果超时");
        }
        clock.sleep_for(options.poll);
    }
    const FileTextRead text = read_text_file(result, kHelperResultMaxBytes);
    remove_exchange_files(request, result);
    if (!text.text) return "读取启动项操作结果失败：" + text.error;
    const ElevatedStartupResultParse answer = parse_elevated_startup_result(*text.text);
    if (!answer.result) return "解析启动项操作结果失败：" + answer.error;
    if (!answer.result->success) return answer.result->message;
    return std::nullopt;
}

StartupUpdate startup_operations(const StartupItem& item, bool wanted) {
    try {
        std::string message;
        if (wanted == item.enabled) {
            message = item.name + " 状态未变化";
        } else {
            const PlannedStartupOperation plan = plan_startup_operation(item, wanted);
            if (!plan.operation) return {false, plan.error, {}};
            // What the helper would refuse is refused here, before the user
            // is asked for rights.
            if (plan.elevated) {
                std::optional<std::string> refusal = startup_operation_refusal(*plan.operation);
                if (!refusal) refusal = machine_restore_refusal(*plan.operation);
                if (refusal) return {false, *refusal, {}};
            }
            const std::optional<std::string> error =
                plan.elevated ? run_elevated_startup_operation(*plan.operation, elevated_startup_options())
                              : set_startup_item_state(*plan.operation);
            if (error) return {false, *error, {}};
            // Another program of the user can write a result, or swap the
            // request the elevated copy read: only a change that is there
            // counts as made.
            if (plan.elevated && !startup_change_in_effect(*plan.operation))
                return {false, std::string(kElevatedChangeNotMade), {}};
            message = std::string("已") + (wanted ? "启用" : "禁用") + "启动项：" + item.name;
        }
        return {true, std::move(message), enumerate_startup_items()};
    } catch (const std::exception& e) {
        return {false, e.what(), {}};
    }
}

}  // namespace brenvo
