#include "backend/repair/repairs.h"

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/repair/repair_catalogue.h"
#include "backend/repair/repair_commands.h"
#include "core/log.h"

namespace brenvo {
namespace {

// Closes the dialog and forgets the pending action.
void close_confirmation(AppState& s) {
    s.repair_confirm_open = false;
    s.pending_repair_action.reset();
}

}  // namespace

CommandSpec cmd_line_command(std::string_view line) {
    std::string text = "chcp 65001 >nul & ";
    text.append(line);
    return CommandSpec{"cmd", {"/C", std::move(text)}};
}

std::optional<CommandSpec> repair_command_spec(std::string_view id) {
    const RepairCommandEntry* entry = find_repair_command(id);
    if (!entry) return std::nullopt;
    if (entry->kind == RepairCommandKind::CmdLine) return cmd_line_command(entry->text);
    return run_powershell(repair_script(entry->text));
}

CommandResult repair_action_command(std::string_view id) {
    std::optional<CommandSpec> command = repair_command_spec(id);
    if (!command) return CommandError{"未知的修复操作：" + std::string(id)};
    return run_command_checked(*command);
}

void repair_action_worker(const Backend& b, const std::string& id, const std::string& title) {
    CommandResult result = repair_action_command(id);
    b.post([b, title, result] { apply_repair_result(b, title, result); });
}

void apply_repair_result(const Backend& b, const std::string& title, const CommandResult& result) {
    auto w = b.window.upgrade();
    if (!w) return;
    auto s = b.state.lock();
    if (result.ok()) {
        s->status_text = title + " 已完成";
        push_log_entry(s->log, log_entry_info(s->status_text));
    } else {
        s->status_text = "修复失败";
        push_log_entry(s->log, log_entry_error(title + " 失败：" + result.error().text));
    }
    finish_counted_run(*s);
    refresh_all_pages(*w, *s);
}

void on_request_repair_action(const Backend& b, int action) {
    auto w = b.window.upgrade();
    if (!w) return;
    auto s = b.state.lock();
    // Read as unsigned, so negative rows are out of range too.
    std::size_t row = static_cast<unsigned>(action);
    if (row < kRepairActionCount) {
        const RepairActionEntry& a = repair_catalogue()[row];
        s->pending_repair_action = row;
        s->repair_confirm_open = true;
        s->repair_confirm_texts = {std::string(a.title), std::string(a.confirmation), std::string(a.effect),
                                   std::string(a.what_happens), std::string(a.permission)};
    }
    push_repair_confirmation(*w, *s);
}

void on_cancel_repair_action(const Backend& b) {
    auto w = b.window.upgrade();
    if (!w) return;
    auto s = b.state.lock();
    close_confirmation(*s);
    push_repair_confirmation(*w, *s);
}

void on_run_repair_action(const Backend& b) {
    std::string id, title;
    {
        auto s = b.state.lock();
        if (!s->pending_repair_action) return;
        std::size_t row = *s->pending_repair_action;
        bool known = row < kRepairActionCount;
        if (known) {
            id = repair_catalogue()[row].id;
            title = repair_catalogue()[row].title;
        }
        close_confirmation(*s);
        if (auto w = b.window.upgrade()) push_repair_confirmation(*w, *s);
        if (!known) return;
    }
    begin_counted_run(b, "正在执行修复...");
    start_worker(
        b, [b, id, title] { repair_action_worker(b, id, title); },
        [b, title](const std::string& error) { apply_repair_result(b, title, CommandError{error}); });
}

}  // namespace brenvo
