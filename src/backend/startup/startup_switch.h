#pragma once
// Switching a startup entry on or off: writing its StartupApproved state, or
// moving a registry value or a startup file into this program's stores and
// back. set_startup_item_state runs in the windowed process when no
// administrator rights are needed and in the elevated helper otherwise.
#include <optional>
#include <string>
#include <string_view>

#include "backend/startup/startup_items.h"
#include "backend/startup/startup_operation.h"
#include "core/app_types.h"
#include "core/bridge.h"
#include "platform/registry.h"

namespace brenvo {

// Messages of the file moves.
inline constexpr std::string_view kRestoreTargetTaken = "原启动位置已有同名文件，无法覆盖恢复";
inline constexpr std::string_view kBackupMissing = "启动项备份不存在，无法恢复";
inline constexpr std::string_view kStartupFileMissing = "启动项文件不存在，可能已被移动或删除";
inline constexpr std::string_view kBackupTaken = "已存在同名启动项备份";
// What the file moves refuse; the first three are followed by a path.
inline constexpr std::string_view kRefusedNotARealFolder =
    "拒绝执行：文件夹是链接或挂载点，不是真实的文件夹：";
inline constexpr std::string_view kRefusedLinkedFile = "拒绝执行：启动项文件是链接：";
inline constexpr std::string_view kRefusedNotAFile = "拒绝执行：启动项不是普通文件：";
inline constexpr std::string_view kRefusedBackupElsewhere =
    "拒绝执行：启动项备份只能放在 disabled-startup 文件夹中";
inline constexpr std::string_view kRefusedFileElsewhere = "拒绝执行：启动文件只能位于启动文件夹中";
// What the helper refuses about the machine's store. An entry restored into a
// machine location comes from that store alone: a request naming one it does
// not hold (or holding it only in the user's store, as older builds kept
// them) is refused, as is one that does not say what the entry says.
inline constexpr std::string_view kRefusedNotInMachineStore =
    "拒绝执行：系统启动项只能从系统备份恢复，系统备份中没有此启动项";
inline constexpr std::string_view kRefusedDisagreesWithMachineStore =
    "拒绝执行：启动项请求与系统备份中的记录不一致";
inline constexpr std::string_view kRefusedIdOfAnotherItem = "拒绝执行：启动项备份记录的名称与启动项不符";
// Followed by the folder's path.
inline constexpr std::string_view kRefusedMachineStoreOpen =
    "拒绝执行：系统备份文件夹可由管理员以外的用户修改：";
// A value whose data no store can keep is left where it is.
inline constexpr std::string_view kRefusedValueNotText = "拒绝执行：启动项的值不是文本，无法备份";
// The elevated copy reported success, but the entry is not in the state asked for.
inline constexpr std::string_view kElevatedChangeNotMade = "管理员启动项程序报告成功，但启动项状态没有改变";

// The key, created when missing, in every root (HKLM needs the elevated
// helper). The error is the system's text.
struct StartupKeyOpen {
    std::optional<RegistryKey> key;
    std::string error;
};
StartupKeyOpen open_key_for_write(RegistryRoot root, std::string_view subkey);
StartupKeyOpen open_disabled_store(StartupStore store = StartupStore::User);
// Deletes the store's subkey `id` with everything in it; failures are ignored.
void delete_disabled_entry(std::string_view id, StartupStore store = StartupStore::User);

// The 12-byte REG_BINARY value: 0x02 and eleven zero bytes when enabled;
// 0x03, three zero bytes and the current time as a little-endian FILETIME
// (never before 1970) when disabled.
std::vector<std::uint8_t> approval_state_bytes(bool enabled);
std::optional<std::string> write_approval_state(const StartupApprovalLocation& location, bool enabled);

// Carries out one change. nullopt on success, else the error text. Each step
// stops at its first failure; only the store entry of a value that could not
// be deleted and the record of a file that could not be moved are rolled back.
//
// A move into or out of the machine's store (startup_store_of) takes its
// data from the places themselves, not from the request: a value is moved
// in with the data the registry holds (a value that is not there is not
// backed up: there is nothing to keep, and it starts nothing), a file from
// its startup folder into the machine's folder, made for administrators
// alone; a restore takes the value's key, name and data, or the file's
// record, from the store entry the request's id names, and the request only
// has to agree with it.
std::optional<std::string> set_startup_item_state(const StartupOperation& op);
// Why a restore from the machine's store would be refused as that store
// stands (anyone may read it): asked before the consent prompt too, so that
// a refused restore asks for no rights. nullopt for every other change.
std::optional<std::string> machine_restore_refusal(const StartupOperation& op);
// True when the entry is in the state `op` asks for, as far as this process
// can see it: the windowed side's check of an elevated copy's "success".
bool startup_change_in_effect(const StartupOperation& op);

// What the elevated helper runs: the same, after startup_operation_refusal.
std::optional<std::string> set_startup_item_state_checked(const StartupOperation& op);

// ---- Results (UI thread, AppState locked)
struct StartupUpdate {
    bool ok = false;
    std::string message;
    std::vector<StartupItem> items;  // the fresh list, on success
};
void apply_startup_update(AppState& s, ui::MainWindow& w, const StartupUpdate& update);

// Handlers of the window's callbacks, wired by wiring/callbacks.cpp; each runs
// on the UI thread with the context of its closure.
void on_open_startup_location(const Backend& b, int row);
void on_set_startup_item_enabled(const Backend& b, int row, bool enabled);

}  // namespace brenvo
