#pragma once
// The other half of reg.exe on this machine: a .reg file, as `reg import`
// reads one, written into a registry. Both headers ("Windows Registry Editor
// Version 5.00" and "REGEDIT4"), UTF-16LE with a byte-order mark, UTF-8, and
// the ANSI code page of a Simplified Chinese system (GBK) for a file that is
// not UTF-8. Keys "[HKEY_...\path]" (HKEY_CURRENT_USER / HKCU,
// HKEY_LOCAL_MACHINE / HKLM; "[HKEY_CURRENT_USER]" is the root itself, as
// an export of a whole hive writes it) and deletions "[-HKEY_...\path]"
// (never of a root); values
// "name"= or @= with a quoted text, dword:, hex:, hex(N): (continued over
// lines ending in "\"), and "name"=- to delete one. Lines starting with ";"
// are comments.
//
// The whole file is read before anything is written: a file with a line that
// cannot be understood changes nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace brenvo {

// The largest .reg file read for an import. A store larger than
// RegistryStore::kMaxStoreBytes (512 MB) is a damaged one, and the UTF-16
// text reg.exe writes takes about twice the bytes of what it holds.
inline constexpr std::uint64_t kRegImportFileMaxBytes = 1ull << 30;

struct RegImportOperation {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::CreateKey;
    RegistryRoot root = RegistryRoot::Hkcu;
    std::string path;
    std::string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

struct RegImportParse {
    std::vector<RegImportOperation> operations;
    std::string error;   // empty when the file was understood
    int error_line = 0;  // 1-based line of the error (0: the file as a whole)
};

// Where a path of HKEY_LOCAL_MACHINE leads in `view`: "Software\WOW6432Node"
// (in any letter case) and the keys below it are the 32-bit view's
// Software, whichever view names them, as the system's registry keeps them;
// every other path stays in `view`. A key of the 32-bit view is exported by
// its 64-bit name this way, so that the file, imported as it is, restores it
// into the 32-bit view.
struct MachineKey {
    RegistryRoot view = RegistryRoot::Hklm64;
    std::string path;
    bool through_wow_node = false;  // the path named WOW6432Node
};
MachineKey machine_key(RegistryRoot view, std::string_view path);

// `machine_view` is the view HKEY_LOCAL_MACHINE names (Hklm64, or Hklm32
// for /reg:32); keys below Software\WOW6432Node go to the 32-bit view.
RegImportParse parse_registry_file_bytes(std::string_view bytes,
                                         RegistryRoot machine_view = RegistryRoot::Hklm64);

struct RegImportOutcome {
    int error = 0;        // 0, or the registry's error of the operation that failed
    std::string message;  // empty on success
};
// Parses and then applies the file's operations in order, in one
// RegistryBatch; deleting a key or value that is not there is no error. The
// first failing operation stops it, and then, as when the store cannot be
// written, nothing of the file is stored.
RegImportOutcome import_registry_bytes(Registry& store, std::string_view bytes,
                                       RegistryRoot machine_view = RegistryRoot::Hklm64);

}  // namespace brenvo
