#include "backend/startup/startup_switch.h"

#include <exception>
#include <memory>
#include <variant>

#include "backend/frame/explorer.h"
#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_items.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/registry_read.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "platform/win_env.h"
#include "window/ports/clean.h"

namespace brenvo {

namespace {

// FILETIME of 1970-01-01 00:00 UTC.
constexpr std::uint64_t kFiletime1970 = 116444736000000000ULL;

std::string reg_error(int code) {
    return os_error_text(code);
}

// The machine's entry of a restore, or why there is none to restore from.
std::variant<DisabledRegistryEntry, std::string> machine_entry_for(const StartupOperationRegistryBackup& op) {
    std::optional<DisabledRegistryEntry> entry = read_disabled_entry(StartupStore::Machine, op.disabled_id);
    if (!entry || entry->root == RegistryRoot::Hkcu) return std::string(kRefusedNotInMachineStore);
    if (entry->root != op.root || entry->subkey != op.subkey || entry->name != op.value_name ||
        entry->value != op.value)
        return std::string(kRefusedDisagreesWithMachineStore);
    return std::move(*entry);
}

std::optional<std::string> restore_registry_value(const StartupOperationRegistryBackup& op) {
    const StartupStore store = startup_store_of(op);
    DisabledRegistryEntry value{op.root, op.subkey, op.value_name, op.value};
    if (store == StartupStore::Machine) {
        auto entry = machine_entry_for(op);
        if (const auto* refusal = std::get_if<std::string>(&entry)) return *refusal;
        value = std::get<DisabledRegistryEntry>(std::move(entry));
    }
    StartupKeyOpen key = open_key_for_write(value.root, value.subkey);
    if (!key.key) return key.error;
    if (int err = key.key->set_string(value.name, value.value)) return reg_error(err);
    delete_disabled_entry(op.disabled_id, store);
    if (op.approval) return write_approval_state(*op.approval, true);
    return std::nullopt;
}

// The data a value of the machine holds, as the list reads it; absent when
// the value is not there, or the error text.
struct LiveValue {
    std::optional<std::string> data;
    std::optional<std::string> error;
};
LiveValue read_live_value(const StartupOperationRegistryBackup& op) {
    RegResult<RegistryKey> key = open_registry_key(op.root, op.subkey, RegistryAccess::Read);
    if (!key.ok()) {
        if (key.error == oserr::kFileNotFound) return {};
        return {std::nullopt, reg_error(key.error)};
    }
    RegResult<RegistryValue> raw = key.value.query_value(op.value_name);
    if (!raw.ok()) {
        if (raw.error == oserr::kFileNotFound) return {};
        return {std::nullopt, reg_error(raw.error)};
    }
    std::string data = registry_text_value(read_registry_string(key.value, op.value_name));
    if (data.empty()) return {std::nullopt, std::string(kRefusedValueNotText)};
    return {std::move(data), std::nullopt};
}

std::optional<std::string> store_registry_value(const StartupOperationRegistryBackup& op) {
    const StartupStore store = startup_store_of(op);
    std::string data = op.value;
    if (store == StartupStore::Machine) {
        LiveValue live = read_live_value(op);
        if (live.error) return live.error;
        // Gone already: it starts nothing, and there is nothing to keep.
        if (!live.data) return std::nullopt;
        data = std::move(*live.data);
    }
    StartupKeyOpen stored = open_disabled_store(store);
    if (!stored.key) return stored.error;
    RegResult<RegistryKey> entry = stored.key->create_subkey(op.disabled_id);
    if (!entry.ok()) return reg_error(entry.error);
    for (const auto& [name, text] :
         {std::pair<const char*, std::string_view>{"Root", registry_root_label(op.root)},
          {"Subkey", op.subkey},
          {"Name", op.value_name},
          {"Value", data}}) {
        if (int err = entry.value.set_string(name, text)) return reg_error(err);
    }
    RegResult<RegistryKey> key = open_registry_key(op.root, op.subkey, RegistryAccess::Write);
    if (!key.ok()) return reg_error(key.error);
    const int err = key.value.delete_value(op.value_name);
    // A value that is already gone counts as moved.
    if (err == 0 || err == oserr::kFileNotFound) return std::nullopt;
    delete_disabled_entry(op.disabled_id, store);
    return reg_error(err);
}

// A folder of the file moves, opened as it really is: never through a link
// or a mount point below its base, and held for the whole move, so that the
// moves by name happen in that very folder.
struct RealFolder {
    std::unique_ptr<fs::NoLinkDir> dir;  // null when it is missing (and was not made)
    std::optional<std::string> error;    // the refusal or the system's text
};

RealFolder open_real_folder(const std::filesystem::path& folder, const std::filesystem::path& base,
                            bool create) {
    auto dir = std::make_unique<fs::NoLinkDir>(folder, base, create);
    switch (dir->failure()) {
        case fs::NoLinkDir::Failure::None:
            return {std::move(dir), std::nullopt};
        case fs::NoLinkDir::Failure::Missing:
            if (!create) return {nullptr, std::nullopt};
            break;
        case fs::NoLinkDir::Failure::Link:
        case fs::NoLinkDir::Failure::Mount:
        case fs::NoLinkDir::Failure::NotFolder:
            return {nullptr, std::string(kRefusedNotARealFolder) + path_text(dir->failed_at())};
        case fs::NoLinkDir::Failure::Error:
            break;
    }
    return {nullptr, dir->error() ? dir->error()->text() : os_error_text(oserr::kAccessDenied)};
}

fs::FileKind entry_kind(const fs::NoLinkDir& dir, const std::filesystem::path& name) {
    const fs::HeldEntry e = dir.entry(path_text(name));
    return fs::entry_info(e.ref(), /*follow_links=*/false).info.kind;
}

// A record is read only from a plain file: a link in its place is refused,
// whatever it names.
std::optional<std::string> record_file_refusal(fs::FileKind kind, const std::filesystem::path& path) {
    if (kind == fs::FileKind::Symlink) return std::string(kRefusedLinkedFile) + path_text(path);
    if (kind != fs::FileKind::Regular) return std::string(kRefusedNotAFile) + path_text(path);
    return std::nullopt;
}

// A startup file is a plain file or a link, which Windows starts as the file
// it names; a move renames the link itself, never what it names.
std::optional<std::string> movable_file_refusal(fs::FileKind kind, const std::filesystem::path& path) {
    if (kind == fs::FileKind::Symlink) return std::nullopt;
    return record_file_refusal(kind, path);
}

// Where the file moves of `op` happen: the real startup folder that holds its
// `path`, and the folder of the store that keeps its files.
struct FolderMovePlaces {
    StartupFolder startup;
    StartupFileStore store;
};

std::variant<FolderMovePlaces, std::string> folder_move_places(const StartupOperationFolderBackup& op) {
    if (auto refusal = startup_operation_refusal(op)) return *refusal;
    for (StartupFolder& f : startup_folders()) {
        if (!path_directly_in(op.path, f.folder)) continue;
        std::optional<StartupFileStore> store = startup_file_store(f.store);
        if (!store) break;
        return FolderMovePlaces{std::move(f), std::move(*store)};
    }
    return std::string(kRefusedFileElsewhere);
}

bool is_taken_error(const OsError& e) {
    return e.code == oserr::kAlreadyExists || e.code == oserr::kFileExists;
}

// The machine's folder, opened as it really is, and only while no one but
// the administrators can change it. With `create`, each missing folder below
// PROGRAMDATA is made for them from the start (fs::create_machine_folder).
RealFolder open_machine_store(const StartupFileStore& at, bool create) {
    if (create) {
        std::filesystem::path parent = at.base;
        for (const auto& part : at.folder.lexically_relative(at.base)) {
            RealFolder holder = open_real_folder(parent, at.base, false);
            if (holder.error) return holder;
            if (!holder.dir) return {nullptr, os_error_text(oserr::kPathNotFound)};
            if (entry_kind(*holder.dir, part) == fs::FileKind::Missing) {
                const fs::HeldEntry made = holder.dir->entry(path_text(part));
                if (auto err = fs::create_machine_folder(made.ref()); err && !is_taken_error(*err))
                    return {nullptr, err->text()};
            }
            parent /= part;
        }
    }
    RealFolder store = open_real_folder(at.folder, at.base, false);
    if (store.dir && !store.dir->machine_only_writable())
        return {nullptr, std::string(kRefusedMachineStoreOpen) + path_text(at.folder)};
    return store;
}

// The file store of `at`, opened for a move in or out.
RealFolder open_file_store(const FolderMovePlaces& at, bool create) {
    if (at.startup.store == StartupStore::Machine) return open_machine_store(at.store, create);
    return open_real_folder(at.store.folder, at.store.base, create);
}

// The machine's record of the file a restore names, read from its store and
// held against the request; or why there is nothing to restore from.
std::optional<std::string> machine_record_refusal(const StartupOperationFolderBackup& op,
                                                  const RealFolder& store) {
    if (store.error) return store.error;
    if (!store.dir) return std::string(kRefusedNotInMachineStore);
    const fs::FileKind kind = entry_kind(*store.dir, op.metadata_path.filename());
    if (kind == fs::FileKind::Missing) return std::string(kRefusedNotInMachineStore);
    if (auto refusal = record_file_refusal(kind, op.metadata_path)) return refusal;
    const FileTextRead text = read_text_file(op.metadata_path, kStartupFolderBackupMaxBytes);
    if (!text.text) return text.error;
    const std::optional<StartupFolderBackup> record = parse_startup_folder_backup(*text.text);
    if (!record) return std::string(kRefusedNotInMachineStore);
    if (record->id != op.id || !same_path(path_from_utf8(record->original_path), op.path) ||
        !same_path(path_from_utf8(record->backup_path), op.backup_path))
        return std::string(kRefusedDisagreesWithMachineStore);
    return std::nullopt;
}

std::optional<std::string> restore_startup_file(const StartupOperationFolderBackup& op) {
    auto places = folder_move_places(op);
    if (const auto* refusal = std::get_if<std::string>(&places)) return *refusal;
    const FolderMovePlaces& at = std::get<FolderMovePlaces>(places);
    RealFolder store = open_file_store(at, false);
    // From the machine's store only what its record says, before anything else.
    if (at.startup.store == StartupStore::Machine)
        if (auto refusal = machine_record_refusal(op, store)) return refusal;
    RealFolder startup = open_real_folder(at.startup.folder, at.startup.base, false);
    if (startup.error) return startup.error;
    if (startup.dir && entry_kind(*startup.dir, op.path.filename()) != fs::FileKind::Missing)
        return std::string(kRestoreTargetTaken);
    if (store.error) return store.error;
    const fs::FileKind backup =
        store.dir ? entry_kind(*store.dir, op.backup_path.filename()) : fs::FileKind::Missing;
    if (backup == fs::FileKind::Missing) return std::string(kBackupMissing);
    if (auto refusal = movable_file_refusal(backup, op.backup_path)) return refusal;
    if (!startup.dir) {
        startup = open_real_folder(at.startup.folder, at.startup.base, true);
        if (startup.error) return startup.error;
    }
    const fs::HeldEntry from = store.dir->entry(path_text(op.backup_path.filename()));
    const fs::HeldEntry to = startup.dir->entry(path_text(op.path.filename()));
    if (auto err = fs::rename_no_replace(from.ref(), to.ref())) {
        // A file that appeared after the check above is never replaced.
        if (is_taken_error(*err)) return std::string(kRestoreTargetTaken);
        return err->text();
    }
    fs::remove_file(store.dir->entry(path_text(op.metadata_path.filename())).ref());
    if (op.approval) return write_approval_state(*op.approval, true);
    return std::nullopt;
}

std::optional<std::string> back_up_startup_file(const StartupOperationFolderBackup& op) {
    auto places = folder_move_places(op);
    if (const auto* refusal = std::get_if<std::string>(&places)) return *refusal;
    const FolderMovePlaces& at = std::get<FolderMovePlaces>(places);
    RealFolder startup = open_real_folder(at.startup.folder, at.startup.base, false);
    if (startup.error) return startup.error;
    const fs::FileKind file =
        startup.dir ? entry_kind(*startup.dir, op.path.filename()) : fs::FileKind::Missing;
    if (file == fs::FileKind::Missing) return std::string(kStartupFileMissing);
    if (auto refusal = movable_file_refusal(file, op.path)) return refusal;
    RealFolder store = open_file_store(at, true);
    if (store.error) return store.error;
    if (entry_kind(*store.dir, op.backup_path.filename()) != fs::FileKind::Missing)
        return std::string(kBackupTaken);
    const StartupOperationJson record = serialize_startup_folder_backup(
        StartupFolderBackup{op.id, op.name, op.source, path_text(op.path), path_text(op.backup_path)});
    if (!record.json) return record.error;
    if (auto fault = fs::injected_fault(op.metadata_path, fs::FsOp::Create)) return fault->text();
    const fs::HeldEntry metadata = store.dir->entry(path_text(op.metadata_path.filename()));
    if (auto err = fs::replace_file_contents(metadata.ref(), *record.json)) return err->text();
    const fs::HeldEntry from = startup.dir->entry(path_text(op.path.filename()));
    const fs::HeldEntry to = store.dir->entry(path_text(op.backup_path.filename()));
    if (auto err = fs::rename_no_replace(from.ref(), to.ref())) {
        fs::remove_file(metadata.ref());
        if (is_taken_error(*err)) return std::string(kBackupTaken);
        return err->text();
    }
    return std::nullopt;
}

}  // namespace

StartupKeyOpen open_key_for_write(RegistryRoot root, std::string_view subkey) {
    // Created when missing in every root: a machine that never switched an
    // entry off has no StartupApproved\Run32 (often no Run either), and the
    // first switch must make it.
    RegResult<RegistryKey> key = create_registry_key(root, subkey);
    if (!key.ok()) return {std::nullopt, reg_error(key.error)};
    return {std::move(key.value), {}};
}

StartupKeyOpen open_disabled_store(StartupStore store) {
    return open_key_for_write(disabled_store_root(store), kDisabledStoreSubkey);
}

void delete_disabled_entry(std::string_view id, StartupStore store) {
    // An empty name would empty the whole store.
    if (id.empty()) return;
    RegResult<RegistryKey> key =
        open_registry_key(disabled_store_root(store), kDisabledStoreSubkey, RegistryAccess::Write);
    if (key.ok()) key.value.delete_tree(id);
}

std::vector<std::uint8_t> approval_state_bytes(bool enabled) {
    std::vector<std::uint8_t> bytes(12, 0);
    bytes[0] = enabled ? 0x02 : 0x03;
    if (!enabled) {
        std::uint64_t ft = filetime_from_time_point(system_clock().now());
        if (ft < kFiletime1970) ft = kFiletime1970;
        for (int i = 0; i < 8; ++i)
            bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ft >> (8 * i));
    }
    return bytes;
}

std::optional<std::string> write_approval_state(const StartupApprovalLocation& location, bool enabled) {
    StartupKeyOpen key = open_key_for_write(location.root, location.subkey);
    if (!key.key) return key.error;
    if (int err = key.key->set_value(location.value_name, regtype::kBinary, approval_state_bytes(enabled)))
        return reg_error(err);
    return std::nullopt;
}

std::optional<std::string> set_startup_item_state(const StartupOperation& op) {
    if (const auto* a = std::get_if<StartupOperationApproved>(&op))
        return write_approval_state(a->approval, a->enabled);
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op)) {
        // The value, its store entry and its approval state change in one
        // step of the store or not at all: a full disk halfway through no
        // longer leaves a value both in place and in the store. (Windows'
        // own registry has no such step; there the undo below the first
        // failure still does it.) File moves are no part of a batch, and a
        // file switch writes the registry once at most, so it needs none.
        RegistryBatch batch(registry());
        if (auto error = r->enabled ? restore_registry_value(*r) : store_registry_value(*r)) return error;
        if (int err = batch.commit()) return reg_error(err);
        return std::nullopt;
    }
    const auto& f = std::get<StartupOperationFolderBackup>(op);
    return f.enabled ? restore_startup_file(f) : back_up_startup_file(f);
}

std::optional<std::string> machine_restore_refusal(const StartupOperation& op) {
    if (startup_store_of(op) != StartupStore::Machine) return std::nullopt;
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op)) {
        if (!r->enabled) return std::nullopt;
        auto entry = machine_entry_for(*r);
        if (const auto* refusal = std::get_if<std::string>(&entry)) return *refusal;
        return std::nullopt;
    }
    const auto* f = std::get_if<StartupOperationFolderBackup>(&op);
    if (!f || !f->enabled) return std::nullopt;
    auto places = folder_move_places(*f);
    if (const auto* refusal = std::get_if<std::string>(&places)) return *refusal;
    return machine_record_refusal(*f, open_machine_store(std::get<FolderMovePlaces>(places).store, false));
}

bool startup_change_in_effect(const StartupOperation& op) {
    if (const auto* a = std::get_if<StartupOperationApproved>(&op))
        return read_approval_state(a->approval) == a->enabled;
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op)) {
        RegResult<RegistryKey> key = open_registry_key(r->root, r->subkey, RegistryAccess::Read);
        const bool live = key.ok() && key.value.query_value(r->value_name).ok();
        if (!r->enabled) {
            if (live) return false;
            // A machine value that was gone already has no entry to show for it.
            const StartupStore store = startup_store_of(op);
            return store == StartupStore::Machine ||
                   open_registry_key(disabled_store_root(store),
                                     std::string(kDisabledStoreSubkey) + "\\" + r->disabled_id)
                       .ok();
        }
        return live && (!r->approval || read_approval_state(*r->approval));
    }
    const auto& f = std::get<StartupOperationFolderBackup>(op);
    const bool in_place = fs::path_exists(f.path), backed_up = fs::path_exists(f.backup_path);
    if (!f.enabled) return !in_place && backed_up;
    return in_place && !backed_up && (!f.approval || read_approval_state(*f.approval));
}

std::optional<std::string> set_startup_item_state_checked(const StartupOperation& op) {
    if (auto refusal = startup_operation_refusal(op)) return refusal;
    return set_startup_item_state(op);
}

// ---- Results

void apply_startup_update(AppState& s, ui::MainWindow& w, const StartupUpdate& update) {
    s.cleanup_tool = CleanupTool::StartupItems;
    if (update.ok) {
        s.startup_items = update.items;
        s.startup_loaded = true;
        s.status_text = update.message;
        push_log_entry(s.log, log_entry_info(update.message));
    } else {
        s.status_text = "启动项更新失败";
        push_log_entry(s.log, log_entry_error("启动项更新失败：" + update.message));
    }
    finish_counted_run(s);
    refresh_all_pages(w, s);
}

// ---- Handlers

namespace {

std::optional<StartupItem> startup_item_at(const AppState& s, int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= s.startup_items.size()) return std::nullopt;
    return s.startup_items[static_cast<std::size_t>(row)];
}

// Where "打开位置" points for an entry, or the error text.
std::variant<std::filesystem::path, std::string> startup_location_target(const StartupItem& item) {
    if (const auto* f = std::get_if<StartupFolderLocation>(&item.location))
        return f->in_backup && !item.enabled ? f->backup_path : f->path;
    const auto& r = std::get<StartupRegistryLocation>(item.location);
    const std::string not_found = "未找到可打开的位置";
    std::optional<std::string> program = extract_program_path(r.value);
    if (!program || program->empty()) return not_found;
    std::optional<std::filesystem::path> local = windows_path_to_local(expand_env_vars(*program));
    if (!local || !fs::path_exists(*local)) return not_found;
    return *local;
}

}  // namespace

void on_set_startup_item_enabled(const Backend& b, int row, bool enabled) {
    std::optional<StartupItem> item;
    {
        auto s = b.state.lock();
        item = startup_item_at(*s, row);
        if (!item) return;
        start_counted_run(*s);
        s->status_text = "正在更新启动项...";
        if (auto w = b.window.upgrade()) show_busy(*w, *s);
    }
    start_worker(
        b,
        [b, item = std::move(*item), enabled] {
            StartupUpdate update = startup_operations(item, enabled);
            b.post_locked([update = std::move(update)](AppState& s, ui::MainWindow& w) {
                apply_startup_update(s, w, update);
            });
        },
        [b](const std::string& error) {
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                apply_startup_update(s, w, StartupUpdate{false, error, {}});
            });
        });
}

void on_open_startup_location(const Backend& b, int row) {
    std::optional<StartupItem> item;
    b.with_window([&](AppState& s, ui::MainWindow&) { item = startup_item_at(s, row); });
    if (!item) return;
    auto target = startup_location_target(*item);
    run_aside<std::string>(
        b,
        [target, name = item->name]() -> std::string {
            if (const auto* text = std::get_if<std::string>(&target)) return *text;
            // Started without a console window, as this page's rule says.
            ExplorerOutcome opened =
                open_in_explorer(std::get<std::filesystem::path>(target), name, /*no_window=*/true);
            return opened.ok ? std::string() : opened.text;
        },
        [name = item->name](const Backend& b, const std::string& error) {
            report_location_shown(b, error, "已打开启动项位置：" + name, "打开启动项位置失败",
                                  "打开启动项位置失败：");
        });
}

}  // namespace brenvo
