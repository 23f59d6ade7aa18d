#include "backend/startup/startup_switch.h"

#include <exception>
#include <memory>
#include <variant>

#include "backend/frame/explorer.h"
#include "backend/frame/handlers.h"
#include "backend/frame/navigation.h"
#include "backend/pages/page_setters.h"
#include "backend/startup/startup_elevation.h"
#include "backend/startup/startup_files.h"
#include "backend/startup/startup_items.h"
#include "core/log.h"
#include "core/path_util.h"
#include "core/text_util.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/win_env.h"
#include "window/main_window.h"

namespace brenvo {

namespace {

// FILETIME of 1970-01-01 00:00 UTC.
constexpr std::uint64_t kFiletime1970 = 116444736000000000ULL;

std::string reg_error(int code) {
    return os_error_text(code);
}

std::optional<std::string> restore_registry_value(const StartupOperationRegistryBackup& op) {
    StartupKeyOpen key = open_key_for_write(op.root, op.subkey);
    if (!key.key) return key.error;
    if (int err = key.key->set_string(op.value_name, op.value)) return reg_error(err);
    delete_disabled_entry(op.disabled_id);
    if (op.approval) return write_approval_state(*op.approval, true);
    return std::nullopt;
}

std::optional<std::string> store_registry_value(const StartupOperationRegistryBackup& op) {
    StartupKeyOpen store = open_disabled_store();
    if (!store.key) return store.error;
    RegResult<RegistryKey> entry = store.key->create_subkey(op.disabled_id);
    if (!entry.ok()) return reg_error(entry.error);
    for (const auto& [name, text] :
         {std::pair<const char*, std::string_view>{"Root", registry_root_label(op.root)},
          {"Subkey", op.subkey},
          {"Name", op.value_name},
          {"Value", op.value}}) {
        if (int err = entry.value.set_string(name, text)) return reg_error(err);
    }
    RegResult<RegistryKey> key = open_registry_key(op.root, op.subkey, RegistryAccess::Write);
    if (!key.ok()) return reg_error(key.error);
    const int err = key.value.delete_value(op.value_name);
    // A value that is already gone counts as moved.
    if (err == 0 || err == oserr::kFileNotFound) return std::nullopt;
    delete_disabled_entry(op.disabled_id);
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

// Only a plain file is moved: a link in its place is refused, whatever it names.
std::optional<std::string> movable_file_refusal(fs::FileKind kind, const std::filesystem::path& path) {
    if (kind == fs::FileKind::Symlink) return std::string(kRefusedLinkedFile) + path_text(path);
    if (kind != fs::FileKind::Regular) return std::string(kRefusedNotAFile) + path_text(path);
    return std::nullopt;
}

// Where the file moves of `op` happen: the real startup folder that holds its
// `path`, and the program's own disabled-startup folder.
struct FolderMovePlaces {
    StartupFolder startup;
    std::filesystem::path store, store_base;
};

std::variant<FolderMovePlaces, std::string> folder_move_places(const StartupOperationFolderBackup& op) {
    const std::filesystem::path disabled = disabled_startup_dir();
    if (!path_directly_in(op.backup_path, disabled) || !path_directly_in(op.metadata_path, disabled))
        return std::string(kRefusedBackupElsewhere);
    for (StartupFolder& f : startup_folders())
        if (path_directly_in(op.path, f.folder))
            return FolderMovePlaces{std::move(f), disabled, disabled_startup_base()};
    return std::string(kRefusedFileElsewhere);
}

bool is_taken_error(const OsError& e) {
    return e.code == oserr::kAlreadyExists || e.code == oserr::kFileExists;
}

std::optional<std::string> restore_startup_file(const StartupOperationFolderBackup& op) {
    auto places = folder_move_places(op);
    if (const auto* refusal = std::get_if<std::string>(&places)) return *refusal;
    const FolderMovePlaces& at = std::get<FolderMovePlaces>(places);
    RealFolder startup = open_real_folder(at.startup.folder, at.startup.base, false);
    if (startup.error) return startup.error;
    if (startup.dir && entry_kind(*startup.dir, op.path.filename()) != fs::FileKind::Missing)
        return std::string(kRestoreTargetTaken);
    RealFolder store = open_real_folder(at.store, at.store_base, false);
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
    RealFolder store = open_real_folder(at.store, at.store_base, true);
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

StartupKeyOpen open_disabled_store() {
    return open_key_for_write(RegistryRoot::Hkcu, kDisabledStoreSubkey);
}

void delete_disabled_entry(std::string_view id) {
    // An empty name would empty the whole store.
    if (id.empty()) return;
    RegResult<RegistryKey> store =
        open_registry_key(RegistryRoot::Hkcu, kDisabledStoreSubkey, RegistryAccess::Write);
    if (store.ok()) store.value.delete_tree(id);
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
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op))
        return r->enabled ? restore_registry_value(*r) : store_registry_value(*r);
    const auto& f = std::get<StartupOperationFolderBackup>(op);
    return f.enabled ? restore_startup_file(f) : back_up_startup_file(f);
}

bool startup_change_in_effect(const StartupOperation& op) {
    if (const auto* a = std::get_if<StartupOperationApproved>(&op))
        return read_approval_state(a->approval) == a->enabled;
    if (const auto* r = std::get_if<StartupOperationRegistryBackup>(&op)) {
        RegResult<RegistryKey> key = open_registry_key(r->root, r->subkey, RegistryAccess::Read);
        const bool live = key.ok() && key.value.query_value(r->value_name).ok();
        if (!r->enabled)
            return !live && open_registry_key(RegistryRoot::Hkcu,
                                              std::string(kDisabledStoreSubkey) + "\\" + r->disabled_id)
                                .ok();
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
    s.cleanup_tool = 6;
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
        if (auto w = b.window.upgrade()) {
            w->set_busy(true);
            w->set_busy_text(shown_text(s->status_text));
        }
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
            b.with_window([&](AppState& s, ui::MainWindow& w) {
                if (error.empty()) {
                    s.status_text = "已打开启动项位置：" + name;
                    push_log_entry(s.log, log_entry_info(s.status_text));
                } else {
                    s.status_text = "打开启动项位置失败";
                    push_log_entry(s.log, log_entry_error("打开启动项位置失败：" + error));
                }
                push_shell_state(w, s);
                push_log_page(w, s);
            });
        });
}

}  // namespace brenvo
