#pragma once
// Switching a startup entry on or off: writing its StartupApproved state, or
// moving a registry value or a startup file into this program's stores and
// back. set_startup_item_state runs in the windowed process when no
// administrator rights are needed and in the elevated helper otherwise.
#include <optional>
#include <string>
#include <string_view>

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
// The elevated copy reported success, but the entry is not in the state asked for.
inline constexpr std::string_view kElevatedChangeNotMade = "管理员启动项程序报告成功，但启动项状态没有改变";

// The key, created when missing, in every root (HKLM needs the elevated
// helper). The error is the system's text.
struct StartupKeyOpen {
    std::optional<RegistryKey> key;
    std::string error;
};
StartupKeyOpen open_key_for_write(RegistryRoot root, std::string_view subkey);
StartupKeyOpen open_disabled_store();
// Deletes the store's subkey `id` with everything in it; failures are ignored.
void delete_disabled_entry(std::string_view id);

// The 12-byte REG_BINARY value: 0x02 and eleven zero bytes when enabled;
// 0x03, three zero bytes and the current time as a little-endian FILETIME
// (never before 1970) when disabled.
std::vector<std::uint8_t> approval_state_bytes(bool enabled);
std::optional<std::string> write_approval_state(const StartupApprovalLocation& location, bool enabled);

// Carries out one change. nullopt on success, else the error text. Each step
// stops at its first failure; only the store entry of a value that could not
// be deleted and the record of a file that could not be moved are rolled back.
std::optional<std::string> set_startup_item_state(const StartupOperation& op);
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

}  // namespace brenvo
