#include "backend/pages/software_pages.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "backend/pages/page_setters.h"
#include "backend/pages/program_icons.h"
#include "base/unicode.h"
#include "core/backend_sync.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "window/ports/clean.h"

namespace brenvo {

namespace {

ProgramIconSource* g_icon_source = nullptr;

// UI thread only, like every page setter.
std::map<std::string, ui::Image>& icon_cache() {
    static std::map<std::string, ui::Image> cache;
    return cache;
}

const ui::Image& cached_icon(const SoftwareItem& item) {
    auto& cache = icon_cache();
    std::string key = software_icon_key(item);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(std::move(key), program_icon_source().icon_image(item)).first;
    return it->second;
}

std::uint64_t shown_rows(const AppState& s) {
    return std::min<std::uint64_t>(s.software_shown, s.visible_software.size());
}

}  // namespace

ProgramIconSource& program_icon_source() {
    return g_icon_source ? *g_icon_source : installed_program_icons();
}
void set_program_icon_source_for_testing(ProgramIconSource* source) {
    g_icon_source = source;
}
void clear_software_icon_cache() {
    icon_cache().clear();
}

std::string software_icon_key(const SoftwareItem& item) {
    if (!trim(item.registry_key).empty()) return item.registry_key;
    return item.display_name + "|" + item.display_version;
}

std::vector<SoftwareItem> visible_software_list(const AppState& s) {
    const std::string query = unicode_lower(trim(s.software_query));
    std::vector<SoftwareItem> kept;
    for (const SoftwareItem& it : s.software_items) {
        if (s.software_source_filter == 1 && it.root_label != "HKCU") continue;
        if (s.software_source_filter == 2 && name_fold_key(it.root_label).rfind("HKLM", 0) != 0) continue;
        if (!query.empty() && unicode_lower(it.display_name).find(query) == std::string::npos &&
            unicode_lower(it.publisher).find(query) == std::string::npos &&
            unicode_lower(it.display_version).find(query) == std::string::npos)
            continue;
        kept.push_back(it);
    }
    struct Keyed {
        std::string name;
        const SoftwareItem* item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(kept.size());
    for (const SoftwareItem& it : kept) keyed.push_back({unicode_lower(it.display_name), &it});
    const bool desc = s.software_sort_descending;
    auto size_of = [](const SoftwareItem& it) { return it.estimated_size_kb.value_or(0); };
    switch (s.software_sort_column) {
        case 0:
            std::stable_sort(keyed.begin(), keyed.end(), [desc](const Keyed& a, const Keyed& b) {
                if (a.item->install_time != b.item->install_time)
                    return desc ? a.item->install_time > b.item->install_time
                                : a.item->install_time < b.item->install_time;
                return a.name < b.name;
            });
            break;
        case 1:
            std::stable_sort(keyed.begin(), keyed.end(), [desc](const Keyed& a, const Keyed& b) {
                return desc ? a.name > b.name : a.name < b.name;
            });
            break;
        case 2:
            std::stable_sort(keyed.begin(), keyed.end(), [desc, size_of](const Keyed& a, const Keyed& b) {
                auto sa = size_of(*a.item), sb = size_of(*b.item);
                if (sa != sb) return desc ? sa > sb : sa < sb;
                return a.item->install_time > b.item->install_time;
            });
            break;
        default:
            break;
    }
    std::vector<SoftwareItem> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.push_back(*k.item);
    return out;
}

void rebuild_visible_software(AppState& s) {
    s.visible_software = visible_software_list(s);
    if (s.selected_software_key) {
        bool still =
            std::any_of(s.visible_software.begin(), s.visible_software.end(),
                        [&](const SoftwareItem& it) { return it.registry_key == *s.selected_software_key; });
        if (!still) {
            s.selected_software_key.reset();
            s.software_details_shown = false;
        }
    }
    s.software_shown = std::min<std::uint64_t>(kSoftwarePageRows, s.visible_software.size());
    s.software_loading_more = false;
}

std::string software_entry_key(const SoftwareItem& item) {
    return item.root_label + "|" + item.registry_key;
}

std::optional<SoftwareItem> software_entry_at(const AppState& s, int row) {
    if (row < 0 || static_cast<std::uint64_t>(row) >= shown_rows(s)) return std::nullopt;
    return s.visible_software[static_cast<std::size_t>(row)];
}

std::string software_fallback_icon(const SoftwareItem& item) {
    std::string name = unicode_lower(item.display_name);
    if (contains_any(name, {"nvidia", "intel", "amd"})) return "nodes";
    if (contains_any(name, {"driver", "redistributable"})) return "shield";
    if (contains_any(name, {"visual c++", "runtime"})) return "box";
    if (contains_any(name, {"chrome", "edge", "firefox", "browser"})) return "globe";
    if (contains_any(name, {"update", "updater"})) return "refresh";
    if (contains_any(name, {"service"})) return "services";
    if (contains_any(name, {"tool", "assistant", "helper"})) return "wrench";
    return "apps";
}

int software_tone(const SoftwareItem& item) {
    std::uint64_t h = 0;
    for (unsigned char b : item.registry_key) h = h * 31 + b;
    return static_cast<int>(h % 5);
}

std::string startup_icon_name(const StartupItem& item) {
    std::string text = unicode_lower(item.name + " " + item.command + " " + item.source);
    if (contains_any(text, {"driver", "service", "服务"})) return "services";
    if (contains_any(text, {"update", "updater", "更新"})) return "refresh";
    if (contains_any(text, {"browser", "chrome", "edge", "firefox"})) return "globe";
    return item.enabled ? "startup" : "power";
}

std::string residue_summary_text(const UninstallResult& u) {
    std::vector<std::string> parts;
    if (!u.residue_paths.empty()) parts.push_back(decimal(u.residue_paths.size()) + " 个文件/目录残留");
    if (u.registry_entry_remains) parts.push_back("1 个卸载注册表项");
    if (u.file_count != 0) parts.push_back(decimal(u.file_count) + " 个文件");
    if (u.total_bytes != 0) parts.push_back("可释放 " + format_size(u.total_bytes));
    if (parts.empty()) return "未发现残留";
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += " · ";
        out += parts[i];
    }
    return out;
}

std::string residue_paths_text(const UninstallResult& u) {
    std::string out;
    for (const std::filesystem::path& p : u.residue_paths) {
        if (!out.empty()) out += '\n';
        out += shown_text(path_text(p));
    }
    return out;
}

std::string residue_size_text(const UninstallResult& u) {
    return format_size(u.total_bytes);
}

void remove_software_entry(AppState& s, const std::string& key, const std::string& name) {
    const bool by_key = !trim(key).empty();
    std::erase_if(s.software_items, [&](const SoftwareItem& it) {
        return by_key ? it.registry_key == key : it.display_name == name;
    });
    s.visible_software = visible_software_list(s);
    s.software_shown = std::min<std::uint64_t>(s.visible_software.size(), kSoftwarePageRows);
    s.software_loading_more = false;
    s.selected_software_key.reset();
    s.software_details_shown = false;
}

void apply_uninstall_result(AppState& s, UninstallResult result) {
    s.background_uninstalls.erase(software_entry_key(result.item));
    const std::uint64_t n = result.residue_paths.size() + (result.registry_entry_remains ? 1 : 0);
    const std::string name = result.item.display_name;
    if (n > 0) {
        s.status_text = name + " 卸载完成，发现 " + decimal(n) + " 项可清理残留";
        push_log_entry(s.log, log_entry_info(name + " 卸载完成，残留扫描发现 " + decimal(n) + " 项：" +
                                             residue_summary_text(result)));
        remove_software_entry(s, result.item.registry_key, name);
        s.last_uninstall = std::move(result);
        s.residue_dialog_shown = true;
    } else {
        remove_software_entry(s, result.item.registry_key, name);
        s.status_text = name + " 卸载完成，未发现可清理残留";
        push_log_entry(s.log, log_entry_info(s.status_text));
    }
}

void push_software_list(ui::MainWindow& window, const AppState& s) {
    ui::SoftwarePort& w = ui::software_port(window);
    const std::uint64_t shown = shown_rows(s);
    std::vector<ui::rows::SoftwareEntry> rows;
    rows.reserve(static_cast<std::size_t>(shown));
    int selected_row = -1;
    for (std::uint64_t i = 0; i < shown; ++i) {
        const SoftwareItem& it = s.visible_software[static_cast<std::size_t>(i)];
        ui::rows::SoftwareEntry row;
        row.icon = cached_icon(it);
        row.name = shown_text(it.display_name);
        row.version = shown_text(it.display_version);
        row.publisher = shown_text(it.publisher);
        if (it.estimated_size_kb && *it.estimated_size_kb != 0) {
            std::uint64_t kb = *it.estimated_size_kb;
            row.size_text = format_size(kb > std::numeric_limits<std::uint64_t>::max() / 1024
                                            ? std::numeric_limits<std::uint64_t>::max()
                                            : kb * 1024);
        } else {
            row.size_text = "未知";
        }
        row.install_date = shown_text(it.install_date.value_or("安装日期未知"));
        std::string location = trim(it.install_location);
        row.location = location.empty() ? std::string("位置未记录") : shown_text(location);
        row.icon_name = software_fallback_icon(it);
        row.tone = software_tone(it);
        row.selected = s.selected_software_key && *s.selected_software_key == it.registry_key;
        if (row.selected && selected_row < 0) selected_row = static_cast<int>(i);
        rows.push_back(std::move(row));
    }
    w.set_software_rows(std::move(rows));

    BackendSyncGuard sync(window);
    w.set_software_sort_key(static_cast<int>(std::min<std::uint64_t>(s.software_sort_column, 1000)));
    w.set_software_sort_order(s.software_sort_descending);
    w.set_software_search_text(s.software_query);
    w.set_selected_software_row(selected_row);
    w.set_software_details_open(selected_row >= 0 && s.software_details_shown);
}

void push_startup_list(ui::MainWindow& window, const AppState& s) {
    ui::CleanPort& w = ui::clean_port(window);
    std::vector<ui::rows::StartupEntry> rows;
    rows.reserve(s.startup_items.size());
    for (std::size_t i = 0; i < s.startup_items.size(); ++i) {
        const StartupItem& it = s.startup_items[i];
        ui::rows::StartupEntry row;
        row.icon = startup_icon_name(it);
        row.name = shown_text(it.name);
        row.source = shown_text(it.source);
        row.path = shown_text(it.command);
        row.state_text = it.enabled ? "已启用" : "已禁用";
        row.tone = it.enabled ? static_cast<int>(i % 3) : 4;
        row.enabled = it.enabled;
        row.can_toggle = it.can_toggle;
        rows.push_back(std::move(row));
    }
    w.set_startup_rows(std::move(rows));
}

void push_residue_dialog(ui::MainWindow& window, const AppState& s) {
    ui::SoftwarePort& w = ui::software_port(window);
    w.set_residue_dialog_open(s.residue_dialog_shown);
    if (s.last_uninstall) {
        const UninstallResult& u = *s.last_uninstall;
        std::uint64_t items = u.residue_paths.size() + (u.registry_entry_remains ? 1 : 0);
        w.set_residue_program_name(shown_text(u.item.display_name));
        w.set_residue_summary(residue_summary_text(u));
        w.set_residue_size(residue_size_text(u));
        w.set_residue_count_text(decimal(items) + " 项");
        w.set_residue_paths_text(residue_paths_text(u));
    } else {
        w.set_residue_program_name("");
        w.set_residue_summary("");
        w.set_residue_size("");
        w.set_residue_count_text("");
        w.set_residue_paths_text("");
    }
}

}  // namespace brenvo
