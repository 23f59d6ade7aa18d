#include "backend/software/uninstall_residue.h"

#include <algorithm>
#include <system_error>

#include "backend/clean/protected_folders.h"
#include "backend/clean/uninstall_keys.h"
#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/pages/program_icons.h"
#include "backend/pages/software_pages.h"
#include "backend/software/uninstall.h"
#include "backend/startup/startup_programs.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/known_folders.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "system/dir_walker.h"
#include "system/quarantine.h"
#include "system/software_inventory.h"
#include "window/ports/software.h"

namespace brenvo {
namespace {

// The folders a residue must lie strictly inside.
constexpr std::string_view kResidueBases[] = {"ProgramFiles", "ProgramFiles(x86)", "ProgramData", "APPDATA",
                                              "LOCALAPPDATA"};
// The folders searched for a folder named after the program.
constexpr std::string_view kNameBases[] = {"ProgramData", "APPDATA", "LOCALAPPDATA"};

// Folder names that the system or many programs share wherever they stand
// below a shell folder: a chain of only these from a shell folder (such as
// AppData\Local\Microsoft\Windows below the profile, or
// Microsoft\Windows\Start Menu\Programs\Startup below ProgramData) is
// shared, whatever program is said to own it.
constexpr std::string_view kSharedFolderNames[] = {"Microsoft",
                                                   "Windows",
                                                   "Common Files",
                                                   "Temp",
                                                   "Tmp",
                                                   "Programs",
                                                   "Packages",
                                                   "Start Menu",
                                                   "Startup",
                                                   "Microsoft Shared",
                                                   "Microsoft.NET",
                                                   "Windows NT",
                                                   "WindowsApps",
                                                   "Windows Defender",
                                                   "Windows Mail",
                                                   "Windows Media Player",
                                                   "Windows Photo Viewer",
                                                   "Windows Portable Devices",
                                                   "Windows Sidebar",
                                                   "WindowsPowerShell",
                                                   "Internet Explorer",
                                                   "Reference Assemblies",
                                                   "MSBuild",
                                                   "dotnet",
                                                   "Package Cache",
                                                   "Installer",
                                                   "AppData",
                                                   "Local",
                                                   "LocalLow",
                                                   "Roaming",
                                                   "Application Data",
                                                   "Local Settings",
                                                   "VirtualStore",
                                                   "CrashDumps",
                                                   "History",
                                                   "Desktop",
                                                   "Documents",
                                                   "Downloads",
                                                   "Favorites",
                                                   "Music",
                                                   "Pictures",
                                                   "Videos",
                                                   "Templates",
                                                   "Recent",
                                                   "SendTo",
                                                   "Fonts",
                                                   "Users",
                                                   "Public",
                                                   "Default",
                                                   "All Users",
                                                   "System32",
                                                   "SysWOW64"};

// `inner` lies strictly inside `outer`, component by component.
bool strictly_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin(), o = outer.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return i != inner.end();
}

bool equal_or_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    return inner == outer || strictly_inside(inner, outer);
}

bool is_shared_name(const std::filesystem::path& component) {
    return std::any_of(std::begin(kSharedFolderNames), std::end(kSharedFolderNames),
                       [&](std::string_view shared) {
                           return name_fold_key(path_text(component)) == name_fold_key(shared);
                       });
}

// The candidate is reached from a shell folder through shared names only.
bool is_below_shell_through_shared_names(const std::filesystem::path& candidate,
                                         const ProtectedFolders& protect) {
    const FolderPlace place = protect.place_of(candidate);
    const std::vector<std::filesystem::path> names(candidate.begin(), candidate.end());
    for (const FolderPlace& folder : protect.shell_places()) {
        // Counted from the end: a junction may reach the shell folder by another depth.
        const std::optional<std::size_t> below = place.names_below(folder);
        if (!below || *below == 0) continue;
        if (std::all_of(names.end() - static_cast<std::ptrdiff_t>(*below), names.end(), is_shared_name))
            return true;
    }
    return false;
}

std::vector<std::filesystem::path> resolved_bases() {
    std::vector<std::filesystem::path> out;
    for (std::string_view name : kResidueBases)
        if (auto folder = windows_env_folder(name))
            if (auto r = resolved_folder_path(*folder)) out.push_back(std::move(*r));
    return out;
}

// A text component "." or ".." anywhere (either separator).
bool has_dot_component(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = trim_view(text.substr(start, end - start));
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

// A name from the registry that stays one folder name below its base.
bool is_plain_folder_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string_view::npos;
}

void count_residue(const std::filesystem::path& p, UninstallResult& r) {
    const fs::InfoResult info = fs::file_info(p, /*follow_links=*/true);
    if (info.info.kind != fs::FileKind::Directory) {
        r.file_count = saturating_add(r.file_count, 1);
        r.total_bytes = saturating_add(r.total_bytes, info.error ? 0 : info.info.size);
        return;
    }
    WalkOptions opt;
    opt.follow_root_link = false;
    opt.fill_path = false;
    walk_directory(p, opt, [&](const WalkEntry& e) {
        if (e.kind == WalkKind::Regular || e.kind == WalkKind::Other) {
            r.file_count = saturating_add(r.file_count, 1);
            r.total_bytes = saturating_add(r.total_bytes, e.size);
        }
        return WalkAction::Continue;
    });
}

}  // namespace

std::optional<std::filesystem::path> registry_path_to_local(std::string_view text) {
    std::string_view t = trim_view(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = trim_view(t.substr(1, t.size() - 2));
    if (t.empty()) return std::nullopt;
    std::optional<std::filesystem::path> local = windows_path_to_local(expand_env_vars(t));
    if (!local || !local->is_absolute()) return std::nullopt;
    return local;
}

namespace {

void keep_place(ResidueScope& scope, std::string_view text) {
    if (auto place = registry_path_to_local(text)) scope.other_entry_places.push_back(std::move(*place));
}

// Where the entries other than `item`'s own point.
void keep_entry_places(ResidueScope& scope, const std::vector<SoftwareItem>& entries,
                       const SoftwareItem& item) {
    const std::string own = software_entry_key(item);
    for (const SoftwareItem& other : entries) {
        if (software_entry_key(other) == own) continue;
        keep_place(scope, other.install_location);
        // A bare name (MsiExec.exe) is the system's, found on its search path.
        if (auto program = uninstaller_program(other); program && has_folder_part(*program))
            keep_place(scope, *program);
        // An entry without a folder of its own (an MSI product) may still show
        // where its program lives only by its icon.
        const std::string icon = icon_file_text(other.display_icon);
        if (has_folder_part(icon)) keep_place(scope, icon);
    }
}

}  // namespace

ResidueScope residue_scope_for(const AppState& s, const SoftwareItem& item) {
    ResidueScope scope;
    scope.own_folders = own_program_folders(s.settings_path);
    keep_entry_places(scope, s.software_items, item);
    return scope;
}

ResidueScope with_installed_and_startup_places(ResidueScope scope, const SoftwareItem& item) {
    // The list hides entries (NoRemove, no name, no uninstaller) whose
    // programs are as much in use as the shown ones.
    keep_entry_places(scope, read_every_uninstall_entry(), item);
    // A program that starts at logon is in use, whatever lists it; one whose
    // file is gone starts nothing.
    StartupPrograms startup = startup_programs();
    for (const std::string& program : startup.texts)
        if (auto place = registry_path_to_local(program)) startup.places.push_back(std::move(*place));
    for (std::filesystem::path& place : startup.places)
        if (fs::path_exists(place)) scope.other_entry_places.push_back(std::move(place));
    return scope;
}

bool is_safe_residue_path(const std::filesystem::path& path, const ResidueScope& scope) {
    if (path.empty() || !path.has_parent_path() || path == path.root_path()) return false;
    std::optional<std::filesystem::path> candidate = resolved_folder_path(path);
    if (!candidate || candidate->parent_path() == *candidate) return false;
    const std::vector<std::filesystem::path> bases = resolved_bases();
    const bool inside = std::any_of(bases.begin(), bases.end(), [&](const std::filesystem::path& base) {
        return strictly_inside(*candidate, base);
    });
    if (!inside) return false;
    // Never a base itself, nor a folder holding one (one base may lie in another).
    for (const auto& base : bases)
        if (equal_or_inside(base, *candidate)) return false;
    const ProtectedFolders protect(/*with_temp=*/true, scope.own_folders);
    if (protect.refusal(*candidate)) return false;
    if (is_below_shell_through_shared_names(*candidate, protect)) return false;
    const FolderPlace candidate_place = protect.place_of(*candidate);
    for (const auto& place : scope.other_entry_places) {
        std::optional<std::filesystem::path> k = resolved_folder_path(place);
        if (k && protect.place_of(*k).within(candidate_place, /*or_equal=*/true)) return false;
    }
    return true;
}

std::vector<std::filesystem::path> residue_candidates(const SoftwareItem& item, const ResidueScope& scope) {
    std::vector<std::filesystem::path> out;
    auto offer = [&](const std::filesystem::path& p) {
        if (is_safe_residue_path(p, scope)) out.push_back(p);
    };
    const std::string location = trim(item.install_location);
    if (!location.empty() && !has_dot_component(expand_env_vars(location)))
        if (auto local = registry_path_to_local(location)) offer(*local);

    const std::string name = trim(item.display_name);
    if (name.size() >= 2) {
        std::vector<std::string> forms = {name};
        if (name.find(' ') != std::string::npos) {
            std::string joined = name;
            std::erase(joined, ' ');
            forms.push_back(std::move(joined));
        }
        for (std::string_view base_name : kNameBases) {
            std::optional<std::filesystem::path> base = windows_env_folder(base_name);
            if (!base) continue;
            for (const std::string& form : forms)
                if (is_plain_folder_name(form)) offer(*base / path_from_utf8(form));
        }
    }
    std::stable_sort(out.begin(), out.end(), path_order_less);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

ResidueScanOutcome residue_scan(const SoftwareItem& item, const ResidueScope& scope) {
    UninstallResult result;
    result.item = item;
    for (const std::filesystem::path& p :
         residue_candidates(item, with_installed_and_startup_places(scope, item))) {
        if (!fs::path_exists(p)) continue;
        count_residue(p, result);
        result.residue_paths.push_back(p);
    }
    EntryCheck remains = uninstall_entry_exists(item);
    if (const auto* error = std::get_if<std::string>(&remains)) return *error;
    result.registry_entry_remains = std::get<bool>(remains);
    return result;
}

ResidueCleanOutcome residue_clean_worker(const UninstallResult& result) {
    std::vector<std::string> errors;
    std::uint64_t moved = 0;
    for (const std::filesystem::path& p : result.residue_paths) {
        QuarantineDirResult batch = quarantine_dir(kQuarantineKindUninstallResidual);
        if (!batch.ok()) {
            errors.push_back(path_text(p) + "：" + batch.error);
            continue;
        }
        QuarantinePathResult r = quarantine_move_path(p, batch.dir, kQuarantineKindUninstallResidual);
        if (!r.ok()) {
            errors.push_back(path_text(p) + "：" + r.error);
            continue;
        }
        moved = saturating_add(moved, r.moved);
    }
    std::uint64_t keys = 0;
    if (result.registry_entry_remains) {
        RegistryKeyCleanOutcome key = clean_registry_keys(result.item.root_label, result.item.registry_key);
        if (key.kind == RegistryKeyCleanOutcome::Kind::Failed)
            errors.push_back("注册表：" + key.error);
        else if (key.kind == RegistryKeyCleanOutcome::Kind::Deleted)
            keys = 1;
    }
    if (!errors.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < errors.size(); ++i) joined += (i ? "；" : "") + errors[i];
        return {false, "部分残留未能清理：" + joined};
    }
    return {true, "已清理 " + result.item.display_name + " 的卸载残留：" + decimal(moved) + " 个文件/目录，" +
                      decimal(keys) + " 个注册表项"};
}

void apply_residue_clean(AppState& s, ui::MainWindow& w, const UninstallResult& result,
                         const ResidueCleanOutcome& outcome) {
    if (outcome.ok) {
        remove_software_entry(s, result.item.registry_key, result.item.display_name);
        s.residue_dialog_shown = false;
        s.last_uninstall.reset();
        s.status_text = outcome.message;
        push_log_entry(s.log, log_entry_info(outcome.message));
    } else {
        s.status_text = "清理卸载残留失败：" + outcome.message;
        push_log_entry(s.log, log_entry_error(s.status_text));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

void on_clean_uninstall_residue(const Backend& b) {
    UninstallResult copy;
    {
        auto s = b.state.lock();
        if (!s->last_uninstall) return;
        copy = *s->last_uninstall;
        start_counted_run(*s);
        s->status_text = "正在清理卸载残留...";
        if (auto w = b.window.upgrade()) show_busy(*w, *s);
    }
    start_worker(
        b,
        [b, copy] {
            ResidueCleanOutcome outcome = residue_clean_worker(copy);
            b.post_locked([copy, outcome](AppState& s, ui::MainWindow& w) {
                apply_residue_clean(s, w, copy, outcome);
            });
        },
        [b, copy](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_residue_clean(s, w, copy, ResidueCleanOutcome{false, error});
            });
        });
}

void on_keep_uninstall_residue(const Backend& b) {
    b.with_window([](AppState& s, ui::MainWindow& w) {
        s.residue_dialog_shown = false;
        s.last_uninstall.reset();
        s.status_text = "已保留卸载残留，可稍后手动清理";
        push_shell_state(w, s);
        push_residue_dialog(w, s);
        push_software_list(w, s);
    });
}

}  // namespace brenvo
