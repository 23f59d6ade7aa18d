#include "backend/startup/startup_programs.h"

#include <optional>
#include <variant>

#include "backend/startup/shortcut_file.h"
#include "backend/startup/startup_items.h"
#include "base/unicode.h"
#include "core/path_util.h"
#include "platform/cmdline.h"
#include "platform/code_page.h"
#include "platform/utf8_path.h"

namespace brenvo {
namespace {

// A command inside a command (cmd /c start ...) is read this deep at most.
constexpr int kMaxNestedCommands = 4;

// The program's name without its folder and a ".exe", lower-cased:
// "C:\Windows\System32\RUNDLL32.EXE" is "rundll32".
std::string host_name(std::string_view program) {
    const std::size_t sep = program.find_last_of("\\/");
    std::string name = ascii_lowered(sep == std::string_view::npos ? program : program.substr(sep + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

// A path from a drive's root ("C:\", "C:/"), a share's ("\\server") or a
// variable's ("%APPDATA%\x"): what names one place whatever folder the
// program starts in.
bool looks_absolute(std::string_view t) {
    if (t.size() >= 3 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z')) && t[1] == ':' &&
        (t[2] == '\\' || t[2] == '/'))
        return true;
    if (t.size() >= 2 && t[0] == '\\' && t[1] == '\\') return true;
    return t.size() >= 3 && t[0] == '%' && t.find('%', 1) != std::string_view::npos;
}

std::string_view without_quotes(std::string_view t) {
    t = trim_view(t);
    while (!t.empty() && (t.front() == '"' || t.front() == '\'')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == '"' || t.back() == '\'')) t.remove_suffix(1);
    return trim_view(t);
}

bool is_switch(std::string_view arg) {
    return !arg.empty() && (arg.front() == '/' || arg.front() == '-');
}

// "-f", "-fi", ... "-file" (PowerShell takes any leading part of a name), either case.
bool names_parameter(std::string_view arg, std::string_view name, std::size_t shortest) {
    if (arg.size() < 2 || (arg.front() != '-' && arg.front() != '/')) return false;
    const std::string given = ascii_lowered(arg.substr(1));
    return given.size() >= shortest && given.size() <= name.size() &&
           name.compare(0, given.size(), given) == 0;
}

// The text after the command's first token (the program), as written.
std::string_view text_after_program(std::string_view command) {
    const std::string_view t = trim_view(command);
    if (!t.empty() && t.front() == '"') {
        const std::size_t close = t.find('"', 1);
        return close == std::string_view::npos ? std::string_view() : trim_view(t.substr(close + 1));
    }
    const std::size_t blank = t.find_first_of(" \t");
    return blank == std::string_view::npos ? std::string_view() : trim_view(t.substr(blank + 1));
}

void add_command(std::string_view command, std::vector<std::string>& out, int depth);

// The command that the arguments from `from` on make, read again.
void add_nested(const std::vector<std::string>& args, std::size_t from, std::vector<std::string>& out,
                int depth) {
    if (from >= args.size()) return;
    add_command(build_windows_command_line(
                    args[from], {args.begin() + static_cast<std::ptrdiff_t>(from) + 1, args.end()}),
                out, depth + 1);
}

// What a host program runs for the command, from its arguments.
void add_hosted(std::string_view host, std::string_view rest, const std::vector<std::string>& args,
                std::vector<std::string>& out, int depth) {
    auto push = [&](std::string_view text) {
        const std::string_view t = without_quotes(text);
        if (!t.empty()) out.emplace_back(t);
    };
    auto first_not = [&](auto&& skipped) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < args.size(); ++i)
            if (!skipped(args[i])) return i;
        return std::nullopt;
    };
    if (host == "rundll32") {
        // "library,entry point": the library is the quoted part, else the text up to the comma.
        if (!rest.empty() && rest.front() == '"') {
            const std::string_view inner = rest.substr(1);
            push(inner.substr(0, inner.find('"')));
        }
        // Read again without its quotes, as a command nested in cmd /c has lost them.
        std::string plain(rest);
        std::erase(plain, '"');
        push(std::string_view(plain).substr(0, plain.find(',')));
        push(std::string_view(plain).substr(0, plain.rfind(',')));
        push(std::string_view(plain).substr(0, plain.find_first_of(", \t")));
    } else if (host == "regsvr32") {
        if (auto i = first_not(is_switch)) push(args[*i]);
    } else if (host == "wscript" || host == "cscript") {
        if (auto i = first_not([](std::string_view a) { return a.rfind("//", 0) == 0; })) push(args[*i]);
    } else if (host == "mshta") {
        if (!args.empty()) push(args[0]);
    } else if (host == "cmd") {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string a = ascii_lowered(args[i]);
            if (a == "/c" || a == "/k" || a == "/r") {
                add_nested(args, i + 1, out, depth);
                break;
            }
        }
    } else if (host == "start") {
        // A quoted title may come first: each of the first two arguments that are no switch may be the
        // program.
        std::size_t tried = 0;
        for (std::size_t i = 0; i < args.size() && tried < 2; ++i) {
            if (is_switch(args[i])) continue;
            add_nested(args, i, out, depth);
            ++tried;
        }
    } else if (host == "powershell" || host == "pwsh") {
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (names_parameter(args[i], "file", 1)) push(args[i + 1]);
            // A script run by its path: -Command "& 'C:\x\run.ps1'".
            if (names_parameter(args[i], "command", 1)) {
                std::string_view script = trim_view(args[i + 1]);
                if (!script.empty() && script.front() == '&') script = trim_view(script.substr(1));
                // The script's path, in PowerShell's quotes ('...' or "...") or up to a blank.
                if (!script.empty() && (script.front() == '\'' || script.front() == '"')) {
                    const std::string_view inner = script.substr(1);
                    push(inner.substr(0, inner.find(script.front())));
                } else {
                    push(script.substr(0, script.find_first_of(" \t")));
                }
            }
        }
        // Without a parameter name the first argument is the script (pwsh) or the command (powershell).
        if (auto i = first_not(is_switch); i && (*i == 0 || !is_switch(args[*i - 1]))) push(args[*i]);
    } else if (host == "java" || host == "javaw") {
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (ascii_lowered(args[i]) == "-jar") push(args[i + 1]);
    }
}

void add_command(std::string_view command, std::vector<std::string>& out, int depth) {
    if (depth > kMaxNestedCommands) return;
    std::string_view t = trim_view(command);
    // cmd's own rule: a command that starts with two quotes loses its outer pair.
    std::string unwrapped;
    if (t.size() >= 2 && t[0] == '"' && t[1] == '"' && t.back() == '"') {
        unwrapped = std::string(t.substr(1, t.size() - 2));
        t = unwrapped;
    }
    if (std::optional<std::string> program = extract_program_path(t); program && !program->empty())
        out.push_back(std::move(*program));
    const std::vector<std::string> tokens = split_windows_command_line(t);
    if (tokens.empty()) return;
    const std::vector<std::string> args(tokens.begin() + 1, tokens.end());
    for (const std::string& arg : args) {
        const std::string_view a = without_quotes(arg);
        if (looks_absolute(a)) {
            out.emplace_back(a);
            continue;
        }
        // --config=C:\x, /log:C:\x
        const std::size_t eq = a.find('=');
        if (eq != std::string_view::npos && looks_absolute(without_quotes(a.substr(eq + 1))))
            out.emplace_back(without_quotes(a.substr(eq + 1)));
        else if (const std::size_t colon = a.find(':'); is_switch(a) && colon != std::string_view::npos &&
                                                        looks_absolute(without_quotes(a.substr(colon + 1))))
            out.emplace_back(without_quotes(a.substr(colon + 1)));
    }
    add_hosted(host_name(tokens[0]), text_after_program(t), args, out, depth);
}

// Every place a shortcut may start its program from. `folder` is where the
// shortcut lies in its startup folder.
void add_shortcut(const ShortcutFields& f, const std::filesystem::path& folder, StartupPrograms& out) {
    std::vector<std::string> targets;
    for (const std::optional<std::string>& t : {f.local_path, f.id_list_path, f.environment_target})
        if (t && !trim_view(*t).empty()) targets.push_back(*t);
    if (f.relative_path && !trim_view(*f.relative_path).empty()) {
        if (looks_absolute(*f.relative_path))
            targets.push_back(*f.relative_path);
        else
            out.places.push_back(join_windows_subpath(folder, *f.relative_path).lexically_normal());
    }
    if (f.working_dir && !trim_view(*f.working_dir).empty()) out.texts.push_back(*f.working_dir);
    for (const std::string& target : targets) {
        out.texts.push_back(target);
        add_command(build_windows_command_line(target, {}) + " " + f.arguments.value_or(""), out.texts, 0);
    }
}

}  // namespace

std::vector<std::string> command_program_texts(std::string_view command) {
    std::vector<std::string> out;
    add_command(command, out, 0);
    return out;
}

StartupPrograms startup_programs() {
    StartupPrograms out;
    const unsigned code_page = ansi_code_page();
    for (const StartupItem& item : enumerate_startup_items()) {
        if (const auto* value = std::get_if<StartupRegistryLocation>(&item.location)) {
            add_command(value->value, out.texts, 0);
            continue;
        }
        const auto& file = std::get<StartupFolderLocation>(item.location);
        const std::filesystem::path& held = file.in_backup ? file.backup_path : file.path;
        out.places.push_back(held);
        if (ascii_lowered(path_text(held.extension())) == ".lnk")
            if (std::optional<ShortcutFields> fields = read_shortcut_file(held, code_page))
                add_shortcut(*fields, file.path.parent_path(), out);
    }
    return out;
}

}  // namespace brenvo
