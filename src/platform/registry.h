#pragma once
// The Windows registry as the features use it: the views HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE 64-bit and HKEY_LOCAL_MACHINE 32-bit, each a tree of keys
// holding typed values.
//
// Rules kept from Windows:
//   - Key paths are split on "\" only ("/" is an ordinary name character, and
//     nothing is ever mapped to a folder). A trailing "\" is ignored; an empty
//     component elsewhere is "invalid parameter" (87).
//   - Key and value names compare without regard to case (simple Unicode case
//     mapping to upper case, as Windows does) and keep the case they were
//     created with.
//   - Values hold raw bytes: strings are UTF-16LE with their terminating NUL,
//     REG_DWORD is 4 little-endian bytes, and so on. The empty name is the
//     default value.
//   - Subkeys enumerate in case-insensitive name order, values in the order
//     they were created.
//   - Each key has a last-write time, renewed by every change of its values and
//     of its set of direct subkeys.
//   - Changes under HKEY_LOCAL_MACHINE, and opening such a key for writing,
//     are refused with "access denied" (5) unless the process runs elevated.
//   - A missing key or value is "not found" (2); an enumeration index past the
//     end is "no more items" (259).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/registry_root.h"

namespace brenvo {

namespace regtype {
constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kSz = 1;
constexpr std::uint32_t kExpandSz = 2;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kDword = 4;
constexpr std::uint32_t kDwordBigEndian = 5;
constexpr std::uint32_t kLink = 6;
constexpr std::uint32_t kMultiSz = 7;
constexpr std::uint32_t kQword = 11;
}  // namespace regtype

namespace regerr {
constexpr int kNoMoreItems = 259;
constexpr int kBadDatabase = 1009;  // the store file cannot be understood
}  // namespace regerr

// "HKCU", "HKLM64", "HKLM32".
std::string_view registry_root_label(RegistryRoot root);
// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE" (both views).
std::string_view registry_hive_name(RegistryRoot root);

// Windows FILETIME (100-ns units since 1601-01-01 UTC).
std::uint64_t filetime_from_time_point(std::chrono::system_clock::time_point t);

struct RegistryValue {
    std::string name;  // UTF-8; empty for the default value
    std::uint32_t type = regtype::kNone;
    std::vector<std::uint8_t> data;
    bool operator==(const RegistryValue&) const = default;
};

struct RegistryKeyInfo {
    std::uint32_t subkey_count = 0;
    std::uint32_t value_count = 0;
    std::uint64_t last_write = 0;  // FILETIME
};

// A copy of a key with everything below it, for exports.
struct RegistryTree {
    std::string path;  // the key's path with the stored spelling of each name
    std::string name;  // its own name (empty for a view's root)
    std::uint64_t last_write = 0;
    std::vector<RegistryValue> values;
    std::vector<RegistryTree> subkeys;  // in enumeration order
};

// Result of an operation: `error` is 0 on success, else a Windows error code.
template <class T>
struct RegResult {
    int error = 0;
    T value{};
    bool ok() const { return error == 0; }
    static RegResult failure(int code) { return RegResult{code, T{}}; }
};

enum class RegistryAccess {
    Read,   // KEY_READ
    Write,  // KEY_READ plus the rights to change values and subkeys
};

class RegistryKey;

// The store. Every operation names its key by view and path; all are safe to
// call from any thread and from several processes at once.
class Registry {
public:
    virtual ~Registry() = default;

    // Whether the key can be opened with that access (0, 2, 5, ...).
    virtual int check_key(RegistryRoot root, std::string_view path, RegistryAccess access) = 0;
    // Creates the key and any missing parents; `created` tells whether it was new.
    virtual int create_key(RegistryRoot root, std::string_view path, bool* created) = 0;
    // Deletes a key that has no subkeys (one with subkeys: access denied, as Windows).
    virtual int delete_key(RegistryRoot root, std::string_view path) = 0;
    // Deletes the key with everything below it. With an empty path it empties
    // the view's root of subkeys and values instead.
    virtual int delete_tree(RegistryRoot root, std::string_view path) = 0;
    virtual RegResult<RegistryValue> query_value(RegistryRoot root, std::string_view path,
                                                 std::string_view name) = 0;
    virtual int set_value(RegistryRoot root, std::string_view path, std::string_view name, std::uint32_t type,
                          const std::vector<std::uint8_t>& data) = 0;
    virtual int delete_value(RegistryRoot root, std::string_view path, std::string_view name) = 0;
    virtual RegResult<std::string> enum_subkey(RegistryRoot root, std::string_view path,
                                               std::uint32_t index) = 0;
    virtual RegResult<RegistryValue> enum_value(RegistryRoot root, std::string_view path,
                                                std::uint32_t index) = 0;
    virtual RegResult<RegistryKeyInfo> query_info(RegistryRoot root, std::string_view path) = 0;
    virtual RegResult<RegistryTree> read_tree(RegistryRoot root, std::string_view path) = 0;

    // The three steps of a RegistryBatch (below), for the calling thread. A
    // store that has no batches of its own makes each change as it comes: by
    // default they do nothing.
    virtual void begin_batch() {}
    virtual int commit_batch() { return 0; }
    virtual void abandon_batch() {}
};

// Several changes as one: an import, a registry clean, a startup switch.
// While a batch is open, the changes this thread makes to the store are
// collected, each answered as it would be at once (created, not found,
// access denied, ...); reads, this thread's too, see the store as it was
// before the batch. commit() then stores them all in one step, on top of
// whatever other processes and threads changed meanwhile, or none of them:
// on an error, and when the batch goes without a commit, the store stays as
// the others left it. A second batch that the same thread opens on the same
// store while one is open joins it: only the outer one commits or abandons.
// The store file of this machine works this way; Windows' own registry has
// no such step, so there each change is made as it comes and commit() has
// nothing left to do.
class RegistryBatch {
public:
    explicit RegistryBatch(Registry& store);
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // 0, or the error that kept the changes out of the store; a second call
    // answers the same again.
    int commit();

private:
    Registry& store_;
    bool open_ = true;
    int result_ = 0;
};

// The process-wide store: system_registry() unless a test installs another.
Registry& registry();
// The system's own registry: the Windows API on Windows, the shared store file
// here (see platform/linux/registry_store.h).
Registry& system_registry();
void set_registry_for_testing(Registry* r);  // nullptr restores the shared store

// An open key, as a handle: the view, the path and the access it was opened
// with. Operations that need more access than the handle has fail with
// "access denied" (5). A key deleted behind an open handle reads as missing.
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(Registry* store, RegistryRoot root, std::string path, RegistryAccess access)
        : store_(store), root_(root), path_(std::move(path)), access_(access) {}

    bool valid() const { return store_ != nullptr; }
    RegistryRoot root() const { return root_; }
    const std::string& path() const { return path_; }
    RegistryAccess access() const { return access_; }

    RegResult<RegistryKey> open_subkey(std::string_view subpath, RegistryAccess access) const;
    RegResult<RegistryKey> create_subkey(std::string_view subpath) const;
    // RegDeleteTree semantics: the subkey and everything below it; an empty
    // subpath empties this key.
    int delete_tree(std::string_view subpath) const;

    RegResult<RegistryValue> query_value(std::string_view name) const;
    int set_value(std::string_view name, std::uint32_t type, const std::vector<std::uint8_t>& data) const;
    int set_string(std::string_view name, std::string_view text) const;  // REG_SZ
    int set_dword(std::string_view name, std::uint32_t value) const;     // REG_DWORD
    int delete_value(std::string_view name) const;
    RegResult<std::string> enum_subkey(std::uint32_t index) const;
    RegResult<RegistryValue> enum_value(std::uint32_t index) const;
    RegResult<RegistryKeyInfo> info() const;

private:
    std::string child_path(std::string_view subpath) const;

    Registry* store_ = nullptr;
    RegistryRoot root_ = RegistryRoot::Hkcu;
    std::string path_;
    RegistryAccess access_ = RegistryAccess::Read;
};

RegResult<RegistryKey> open_registry_key(RegistryRoot root, std::string_view path,
                                         RegistryAccess access = RegistryAccess::Read);
RegResult<RegistryKey> open_registry_key(Registry& store, RegistryRoot root, std::string_view path,
                                         RegistryAccess access = RegistryAccess::Read);
// Creates (or opens) the key with write access.
RegResult<RegistryKey> create_registry_key(RegistryRoot root, std::string_view path);
RegResult<RegistryKey> create_registry_key(Registry& store, RegistryRoot root, std::string_view path);

// Value data as Windows stores it.
std::vector<std::uint8_t> reg_sz_data(std::string_view text);  // UTF-16LE + NUL
std::vector<std::uint8_t> reg_multi_sz_data(const std::vector<std::string>& items);
std::vector<std::uint8_t> reg_dword_data(std::uint32_t value);
// The program stores no qword; the tests write one to check it is read and exported as the system writes it.
std::vector<std::uint8_t> reg_qword_data(std::uint64_t value);

// A registry export as reg.exe writes it: "Windows Registry Editor Version
// 5.00", then each key from the one named down, in enumeration order, as
// "[HKEY_...\path]" with one line per value ("name"="text", dword:0000002a,
// hex:, hex(2):, hex(7):, hex(b):, ...; long hex data wrapped with "\" at
// column 80), every line ending in CRLF and each key followed by a blank line.
// export_registry_text gives that text as UTF-8; the file is UTF-16LE with a
// byte-order mark.
std::string format_registry_export(const RegistryTree& tree, RegistryRoot root);
RegResult<std::string> export_registry_text(Registry& store, RegistryRoot root, std::string_view path);
// Writes the export to `file`, replacing it only with the complete export
// (temporary file, synced, renamed): on any failure an existing file stays as
// it was. 0, or the error (2 for a missing key).
int export_registry_file(Registry& store, RegistryRoot root, std::string_view path,
                         const std::filesystem::path& file);
// The same write of an export's text (UTF-8) that export_registry_file makes.
int write_registry_export_file(std::string_view text, const std::filesystem::path& file);

}  // namespace brenvo
