#pragma once
// Meant to be shared: the Uninstall keys as the registry tool reads and
// removes them, also used by the software feature (whether a program's entry
// is still there after its uninstaller ran, and the removal of the entry an
// uninstalled program left behind) and by the elevated registry-clean helper
// mode. The windowed process never elevates for clean_registry_keys, so
// per-machine keys fail there with "access denied".
#include <string>
#include <string_view>

#include "backend/frame/helper_protocol.h"
#include "platform/registry.h"

namespace brenvo {

// The Uninstall key of a root name: "HKLM64" or "HKEY_LOCAL_MACHINE" (64-bit
// view), "HKLM32", "HKCU" or "HKEY_CURRENT_USER", compared exactly. An unknown
// name fails with "未知注册表根：" + the name; an open failure with the
// system's text.
struct UninstallKeyResult {
    RegistryKey key;
    std::string error;
    bool ok() const { return error.empty(); }
};
UninstallKeyResult open_uninstall_key(std::string_view root_name, RegistryAccess access);

// Deletes Uninstall\<last part of subkey> of the root with everything below
// it, after exporting it to <data root>/registry-backups/<stamp>/<root>-<item
// name>.reg with reg.exe. Skipped for a blank name and a key that is gone;
// Failed (with the text) when the key cannot be opened for writing, the
// export fails or leaves no backup file, or the deletion fails. Runs on the
// calling thread, as long as reg.exe runs.
RegistryKeyCleanOutcome clean_registry_keys(const std::string& root_name, const std::string& subkey);
// The same for the elevated registry-clean mode, whose requests any program
// of the user can write: the key goes only while the registry scan would
// report it (a DisplayName, an install folder that is set and gone, no
// uninstaller there), checked before the backup and again just before the
// deletion. Any other key stays and counts as failed, with
// kRefusedLiveUninstallEntry, "：" and what is still there or missing: "没有
// 显示名称", "未记录安装目录", "安装目录 <folder> 仍然存在" or "卸载程序
// <program> 仍然存在".
RegistryKeyCleanOutcome clean_stale_registry_key(const std::string& root_name, const std::string& subkey);
inline constexpr std::string_view kRefusedLiveUninstallEntry = "拒绝执行：不是失效的注册表项";

}  // namespace brenvo
