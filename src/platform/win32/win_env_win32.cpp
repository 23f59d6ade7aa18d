// The Windows environment table on Windows: the process's own variables, and
// drive letters that are simply the drives.
#include <windows.h>

#include <cwchar>

#include "platform/win32/wide.h"
#include "platform/win_env_system.h"

namespace brenvo::win_env_system {

void seed_process_table(WindowsEnvironment& env) {
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) return;
    for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) {
        const std::wstring_view entry(p);
        // "=C:=C:\dir" entries (a drive's current folder) start with "=": the
        // name's end is the first "=" after its first character, and such a
        // name holds "=", which the table refuses.
        const std::size_t eq = entry.find(L'=', 1);
        if (eq == std::wstring_view::npos) continue;
        env.set(win::narrow(entry.substr(0, eq)), win::narrow(entry.substr(eq + 1)));
    }
    ::FreeEnvironmentStringsW(block);
}

std::optional<std::filesystem::path> unmapped_drive_root(char upper_letter) {
    return std::filesystem::path(std::wstring{static_cast<wchar_t>(upper_letter), L':', L'\\'});
}

// "/x" is the root of the current drive, which names no fixed place.
bool slash_starts_local_path() {
    return false;
}

bool drives_bound_places() {
    return false;
}

}  // namespace brenvo::win_env_system
