#include "backend/startup/startup_items.h"

#include <algorithm>
#include <exception>
#include <set>

#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_switch.h"
#include "base/unicode.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/registry_read.h"
#include "core/text_util.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "window/ports/clean.h"

namespace brenvo {

namespace {

constexpr std::string_view kStartupSubpath = "Microsoft\\Windows\\Start Menu\\Programs\\Startup";

struct RunKey {
    std::string_view subkey;
    std::string_view label;
};
constexpr RunKey kRunKeys[] = {
    {kRunSubkey, "Run"},
    {kRunOnceSubkey, "RunOnce"},
    {kPolicyRunSubkey, "策略启动项"},
};
constexpr RegistryRoot kRoots[] = {RegistryRoot::Hkcu, RegistryRoot::Hklm64, RegistryRoot::Hklm32};

bool is_run_key(std::string_view subkey) {
    return std::any_of(std::begin(kRunKeys), std::end(kRunKeys),
                       [&](const RunKey& k) { return k.subkey == subkey; });
}

bool is_approval_key(std::string_view subkey) {
    return subkey == kApprovedRunSubkey || subkey == kApprovedRun32Subkey || subkey == kApprovedFolderSubkey;
}

std::string_view root_display_name(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::Hkcu:
            return "当前用户注册表";
        case RegistryRoot::Hklm64:
            return "系统注册表 64 位";
        case RegistryRoot::Hklm32:
            return "系统注册表 32 位";
    }
    return "当前用户注册表";
}

std::optional<RegistryRoot> root_from_label(std::string_view label) {
    for (RegistryRoot r : kRoots)
        if (registry_root_label(r) == label) return r;
    return std::nullopt;
}

// The stem of the last component of a Windows or local path text.
std::string path_text_stem(std::string_view text) {
    const std::size_t sep = text.find_last_of("\\/");
    std::string_view name = sep == std::string_view::npos ? text : text.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && name != "..") name = name.substr(0, dot);
    return std::string(name);
}

// The value's name, else its program's stem, else a placeholder.
std::string registry_entry_name(std::string_view value_name, std::string_view data) {
    std::string name = trim(value_name);
    if (!name.empty()) return name;
    if (!trim_view(data).empty()) {
        if (auto program = extract_program_path(data)) {
            std::string stem = trim(path_text_stem(*program));
            if (!stem.empty()) return stem;
        }
    }
    return "未命名启动项";
}

bool has_startup_extension(const std::filesystem::path& file) {
    static const std::set<std::string> kExtensions = {"lnk", "url", "exe", "com", "bat", "cmd", "ps1",
                                                      "vbs", "vbe", "js",  "jse", "wsf", "wsh"};
    std::string ext = path_to_utf8(file.extension());
    if (ext.empty()) return false;
    ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return kExtensions.count(ext) != 0;
}

bool has_json_extension(const std::filesystem::path& file) {
    const std::string ext = path_to_utf8(file.extension());
    return ext.size() == 5 && ext[0] == '.' && (ext[1] | 0x20) == 'j' && (ext[2] | 0x20) == 's' &&
           (ext[3] | 0x20) == 'o' && (ext[4] | 0x20) == 'n';
}

// The value names of an open key in registry order. An index that cannot be
// read is skipped while the key still has that many values.
std::vector<std::string> value_names(const RegistryKey& key) {
    std::vector<std::string> names;
    for (std::uint32_t i = 0;; ++i) {
        RegResult<RegistryValue> r = key.enum_value(i);
        if (r.ok()) {
            names.push_back(std::move(r.value.name));
            continue;
        }
        if (r.error == regerr::kNoMoreItems || r.error == oserr::kFileNotFound) break;
        RegResult<RegistryKeyInfo> info = key.info();
        if (!info.ok() || i + 1 >= info.value.value_count) break;
    }
    return names;
}

StartupItem registry_item(std::string id, RegistryRoot root, std::string_view subkey, std::string value_name,
                          std::string data, std::string source, bool from_store) {
    StartupItem item;
    item.id = std::move(id);
    item.name = registry_entry_name(value_name, data);
    item.command = data;
    item.source = std::move(source);
    item.approval = approval_location_for(root, subkey, value_name);
    if (from_store) {
        item.enabled = false;
    } else {
        item.enabled = item.approval ? read_approval_state(*item.approval) : true;
    }
    StartupRegistryLocation loc;
    loc.root = root;
    loc.toggle_by_move = from_store || !item.approval;
    loc.subkey = std::string(subkey);
    loc.value_name = std::move(value_name);
    loc.value = std::move(data);
    loc.disabled_id = item.id;
    item.location = std::move(loc);
    return item;
}

// Pass 1: the live values of the Run keys.
void add_run_values(std::vector<StartupItem>& out) {
    for (RegistryRoot root : kRoots) {
        for (const RunKey& run : kRunKeys) {
            RegResult<RegistryKey> key = open_registry_key(root, run.subkey, RegistryAccess::Read);
            if (!key.ok()) continue;
            for (std::string& name : value_names(key.value)) {
                std::string data = registry_text_value(read_registry_string(key.value, name));
                if (data.empty()) continue;
                std::string id = registry_entry_id(root, run.subkey, name);
                std::string source = std::string(root_display_name(root)) + " · " + std::string(run.label);
                out.push_back(registry_item(std::move(id), root, run.subkey, std::move(name), std::move(data),
                                            std::move(source), false));
            }
        }
    }
}

bool listed(const std::vector<StartupItem>& items, std::string_view id) {
    return std::any_of(items.begin(), items.end(), [&](const StartupItem& i) { return i.id == id; });
}

// A store record the list shows: one the helper would restore, or one an
// older build left in the user's store for a machine location, which is
// shown so that the user sees it, and whose restore is refused.
bool listable(const StartupItem& item) {
    const PlannedStartupOperation plan = plan_startup_operation(item, true);
    if (!plan.operation) return false;
    const std::optional<std::string> refusal = startup_operation_refusal(*plan.operation);
    return !refusal || *refusal == kRefusedNotInMachineStore;
}

// Pass 2: the values this program moved into its registry stores, the
// machine's first; an id is listed once.
void add_registry_stores(std::vector<StartupItem>& out) {
    for (const StartupStore store : {StartupStore::Machine, StartupStore::User}) {
        RegResult<RegistryKey> key = open_registry_key(disabled_store_root(store), kDisabledStoreSubkey);
        if (!key.ok()) continue;
        SubkeyEnumeration subkeys(key.value);
        while (std::optional<std::string> id = next_subkey_name(subkeys)) {
            std::optional<DisabledRegistryEntry> entry = read_disabled_entry(store, *id);
            if (!entry) continue;
            // The machine's store keeps machine values only.
            if (store == StartupStore::Machine && entry->root == RegistryRoot::Hkcu) continue;
            // A value back in its Run key is listed from there, and one
            // that both stores hold from the machine's.
            if (listed(out, *id)) continue;
            std::string source = std::string(root_display_name(entry->root)) + " · 已由本软件备份";
            StartupItem item = registry_item(*id, entry->root, entry->subkey, std::move(entry->name),
                                             std::move(entry->value), std::move(source), true);
            if (!listable(item)) continue;
            out.push_back(std::move(item));
        }
    }
}

// A file of a startup folder that Windows starts: a plain file, or a link
// to one, which it starts as the file the link names. A link to a folder,
// or to nothing, starts no program.
bool is_startup_file_entry(const fs::DirEntry& e, const std::filesystem::path& file) {
    if (e.kind == fs::FileKind::Regular) return true;
    return e.kind == fs::FileKind::Symlink &&
           fs::file_info(file, /*follow_links=*/true).info.kind == fs::FileKind::Regular;
}

// Pass 3: the files of the startup folders.
void add_startup_files(std::vector<StartupItem>& out, const std::vector<StartupFolder>& folders) {
    for (const StartupFolder& f : folders) {
        const std::optional<StartupFileStore> store = startup_file_store(f.store);
        if (!store) continue;
        const std::filesystem::path& disabled_dir = store->folder;
        const fs::ListResult list = fs::list_directory(f.folder);
        for (const fs::DirEntry& e : list.entries) {
            const std::filesystem::path file = f.folder / path_from_utf8(e.name);
            if (!is_startup_file_entry(e, file) || !has_startup_extension(file)) continue;
            StartupItem item;
            item.id = folder_entry_id(file);
            item.name = trim(path_text(file.stem()));
            if (item.name.empty()) item.name = "启动项";
            item.command = path_text(file);
            item.source = f.label;
            item.approval =
                StartupApprovalLocation{f.approval_root, std::string(kApprovedFolderSubkey), e.name};
            item.enabled = read_approval_state(*item.approval);
            StartupFolderLocation loc;
            loc.in_backup = false;
            loc.path = file;
            loc.backup_path =
                disabled_dir / path_from_utf8(item.id + "-" + (e.name.empty() ? "startup-item" : e.name));
            loc.metadata_path = disabled_dir / (item.id + ".json");
            item.location = std::move(loc);
            out.push_back(std::move(item));
        }
    }
}

// The records of one file store, in listing order. The machine's is read
// only while it is the administrators' alone: anything may lie in a folder
// that others can write.
std::vector<fs::DirEntry> store_records(StartupStore store, const StartupFileStore& at) {
    if (store == StartupStore::Machine) {
        const fs::NoLinkDir held(at.folder, at.base, false);
        if (!held.ok() || !held.machine_only_writable()) return {};
    }
    return fs::list_directory(at.folder).entries;
}

// Pass 4: the records of files moved into the file stores, the machine's
// first; an id is listed once.
void add_file_stores(std::vector<StartupItem>& out, const std::vector<StartupFolder>& folders) {
    for (const StartupStore store : {StartupStore::Machine, StartupStore::User}) {
        const std::optional<StartupFileStore> at = startup_file_store(store);
        if (!at) continue;
        for (const fs::DirEntry& e : store_records(store, *at)) {
            if (e.kind != fs::FileKind::Regular) continue;
            const std::filesystem::path file = at->folder / path_from_utf8(e.name);
            if (!has_json_extension(file)) continue;
            const FileTextRead text = read_text_file(file, kStartupFolderBackupMaxBytes);
            if (!text.text) continue;
            const std::optional<StartupFolderBackup> record = parse_startup_folder_backup(*text.text);
            if (!record) continue;
            const std::filesystem::path backup = path_from_utf8(record->backup_path);
            if (!fs::path_exists(backup) || listed(out, record->id)) continue;
            const std::filesystem::path original = path_from_utf8(record->original_path);
            StartupItem item;
            item.id = record->id;
            item.name = record->name;
            item.source = record->source;
            item.command = record->original_path;
            for (const StartupFolder& f : folders) {
                if (!path_directly_in(original, f.folder)) continue;
                item.approval = StartupApprovalLocation{f.approval_root, std::string(kApprovedFolderSubkey),
                                                        path_text(original.filename())};
                break;
            }
            item.enabled = false;
            item.location = StartupFolderLocation{true, original, backup, file};
            if (!listable(item)) continue;
            out.push_back(std::move(item));
        }
    }
}

}  // namespace

std::string startup_item_id(std::string_view text) {
    return sha256_hex_of(text).substr(0, 16);
}

std::string registry_entry_id(RegistryRoot root, std::string_view subkey, std::string_view value_name) {
    return startup_item_id("registry|" + std::string(registry_root_label(root)) + "|" + std::string(subkey) +
                           "|" + std::string(value_name));
}

std::string folder_entry_id(const std::filesystem::path& file) {
    return startup_item_id("folder|" + unicode_lower(path_text(file)));
}

RegistryRoot disabled_store_root(StartupStore store) {
    return store == StartupStore::Machine ? RegistryRoot::Hklm64 : RegistryRoot::Hkcu;
}

std::optional<DisabledRegistryEntry> read_disabled_entry(StartupStore store, std::string_view id) {
    if (id.empty() || id.find('\\') != std::string_view::npos) return std::nullopt;
    RegResult<RegistryKey> key = open_registry_key(
        disabled_store_root(store), std::string(kDisabledStoreSubkey) + "\\" + std::string(id));
    if (!key.ok()) return std::nullopt;
    const std::optional<RegistryRoot> root = root_from_label(read_registry_string(key.value, "Root"));
    DisabledRegistryEntry entry;
    entry.subkey = read_registry_string(key.value, "Subkey");
    entry.name = read_registry_string(key.value, "Name");
    entry.value = read_registry_string(key.value, "Value");
    if (!root || trim_view(entry.subkey).empty() || trim_view(entry.name).empty() ||
        trim_view(entry.value).empty())
        return std::nullopt;
    entry.root = *root;
    return entry;
}

bool read_approval_state(const StartupApprovalLocation& location) {
    RegResult<RegistryKey> key = open_registry_key(location.root, location.subkey, RegistryAccess::Read);
    if (!key.ok()) return true;
    RegResult<RegistryValue> value = key.value.query_value(location.value_name);
    if (!value.ok() || value.value.data.empty()) return true;
    return (value.value.data[0] & 1) == 0;
}

std::optional<StartupApprovalLocation> approval_location_for(RegistryRoot root, std::string_view subkey,
                                                             std::string_view value_name) {
    if (subkey != kRunSubkey) return std::nullopt;
    switch (root) {
        case RegistryRoot::Hkcu:
            return StartupApprovalLocation{RegistryRoot::Hkcu, std::string(kApprovedRunSubkey),
                                           std::string(value_name)};
        case RegistryRoot::Hklm64:
            return StartupApprovalLocation{RegistryRoot::Hklm64, std::string(kApprovedRunSubkey),
                                           std::string(value_name)};
        case RegistryRoot::Hklm32:
            return StartupApprovalLocation{RegistryRoot::Hklm64, std::string(kApprovedRun32Subkey),
                                           std::string(value_name)};
    }
    return std::nullopt;
}

std::vector<StartupFolder> startup_folders() {
    std::vector<StartupFolder> out;
    if (auto appdata = windows_env_folder("APPDATA"))
        out.push_back({"当前用户启动文件夹", join_windows_subpath(*appdata, kStartupSubpath),
                       RegistryRoot::Hkcu, *appdata, StartupStore::User});
    if (auto programdata = windows_env_folder("PROGRAMDATA"))
        out.push_back({"公共启动文件夹", join_windows_subpath(*programdata, kStartupSubpath),
                       RegistryRoot::Hklm64, *programdata, StartupStore::Machine});
    return out;
}

std::filesystem::path disabled_startup_dir() {
    return data_root_dir().parent_path() / "disabled-startup";
}

std::filesystem::path disabled_startup_base() {
    return data_root_dir().parent_path().parent_path();
}

std::optional<StartupFileStore> startup_file_store(StartupStore store) {
    if (store == StartupStore::User) return StartupFileStore{disabled_startup_dir(), disabled_startup_base()};
    const std::optional<std::filesystem::path> machine = machine_data_dir();
    if (!machine) return std::nullopt;
    return StartupFileStore{*machine / "disabled-startup", machine->parent_path()};
}

StartupStore startup_store_of(const StartupOperation& op) {
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op))
        return r->root == RegistryRoot::Hkcu ? StartupStore::User : StartupStore::Machine;
    if (const auto* f = std::get_if<StartupOperationFolderBackup>(&op))
        for (const StartupFolder& folder : startup_folders())
            if (path_directly_in(f->path, folder.folder)) return folder.store;
    return StartupStore::User;
}

std::optional<std::string> startup_operation_refusal(const StartupOperation& op) {
    auto approval_refusal = [](const StartupApprovalLocation& a) -> std::optional<std::string> {
        if (!is_approval_key(a.subkey) || a.value_name.find('\\') != std::string::npos)
            return std::string(
                "拒绝执行：启动项状态只能写入 StartupApproved 的 Run、Run32 或 StartupFolder 键");
        return std::nullopt;
    };
    if (const auto* a = std::get_if<StartupOperationApproved>(&op)) return approval_refusal(a->approval);
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op)) {
        if (!is_run_key(r->subkey)) return std::string("拒绝执行：只能移动 Run、RunOnce 或策略启动项中的值");
        if (r->disabled_id.empty() || r->disabled_id.find('\\') != std::string::npos)
            return std::string("拒绝执行：启动项备份记录的名称无效");
        if (r->root != RegistryRoot::Hkcu && !r->enabled &&
            r->disabled_id != registry_entry_id(r->root, r->subkey, r->value_name))
            return std::string(kRefusedIdOfAnotherItem);
        if (r->approval) return approval_refusal(*r->approval);
        return std::nullopt;
    }
    const auto& f = std::get<StartupOperationFolderBackup>(op);
    const std::vector<StartupFolder> folders = startup_folders();
    const auto holder = std::find_if(folders.begin(), folders.end(), [&](const StartupFolder& s) {
        return path_directly_in(f.path, s.folder);
    });
    if (holder == folders.end()) return std::string(kRefusedFileElsewhere);
    const std::optional<StartupFileStore> store = startup_file_store(holder->store);
    auto in_store = [&](const std::optional<StartupFileStore>& at) {
        return at && path_directly_in(f.backup_path, at->folder) &&
               path_directly_in(f.metadata_path, at->folder);
    };
    if (!in_store(store)) {
        // Kept by an older build where any program of the user could have
        // put it: a machine location is restored from the machine's store only.
        if (holder->store == StartupStore::Machine && f.enabled &&
            in_store(startup_file_store(StartupStore::User)))
            return std::string(kRefusedNotInMachineStore);
        return std::string(kRefusedBackupElsewhere);
    }
    if (holder->store == StartupStore::Machine) {
        if (path_text(f.metadata_path.filename()) != f.id + ".json")
            return std::string(kRefusedIdOfAnotherItem);
        if (!f.enabled && f.id != folder_entry_id(f.path)) return std::string(kRefusedIdOfAnotherItem);
    }
    if (f.approval) return approval_refusal(*f.approval);
    return std::nullopt;
}

std::vector<StartupItem> enumerate_startup_items() {
    std::vector<StartupItem> items;
    add_run_values(items);
    add_registry_stores(items);
    const std::vector<StartupFolder> folders = startup_folders();
    add_startup_files(items, folders);
    add_file_stores(items, folders);
    std::stable_sort(items.begin(), items.end(), [](const StartupItem& a, const StartupItem& b) {
        if (a.enabled != b.enabled) return a.enabled;
        if (const int c = compare_lowercase(a.name, b.name); c != 0) return c < 0;
        return a.source < b.source;
    });
    return items;
}

// ---- Results

void apply_startup_items(AppState& s, ui::MainWindow& w, std::vector<StartupItem> items) {
    s.startup_items = std::move(items);
    s.startup_loaded = true;
    s.cleanup_tool = CleanupTool::StartupItems;
    s.status_text = s.startup_items.empty() ? std::string("未发现启动项")
                                            : "已加载 " + decimal(s.startup_items.size()) + " 个启动项";
    push_log_entry(s.log, log_entry_info(s.status_text));
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

namespace {

void apply_startup_load_failure(AppState& s, ui::MainWindow& w, const std::string& error) {
    s.cleanup_tool = CleanupTool::StartupItems;
    s.status_text = "启动项加载失败";
    push_log_entry(s.log, log_entry_error("启动项加载失败：" + error));
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

}  // namespace

// ---- Handler

void on_load_startup_items(const Backend& b) {
    constexpr const char* kLoading = "正在加载启动项...";
    {
        auto s = b.state.lock();
        s->cleanup_tool = CleanupTool::StartupItems;
        s->status_text = kLoading;
        if (auto w = b.window.upgrade()) {
            push_shell_state(*w, *s);
            push_overview_page(*w, *s);
            push_startup_list(*w, *s);
        }
    }
    begin_counted_run(b, kLoading);
    start_worker(
        b,
        [b] {
            std::vector<StartupItem> items;
            std::optional<std::string> error;
            try {
                items = enumerate_startup_items();
            } catch (const std::exception& e) {
                error = e.what();
            }
            b.post_locked([items = std::move(items), error](AppState& s, ui::MainWindow& w) mutable {
                if (error)
                    apply_startup_load_failure(s, w, *error);
                else
                    apply_startup_items(s, w, std::move(items));
            });
        },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) { apply_startup_load_failure(s, w, error); });
        });
}

}  // namespace brenvo
