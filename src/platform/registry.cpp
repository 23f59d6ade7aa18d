#include "platform/registry.h"

#include <cstdio>
#include <string>

#include "base/unicode.h"
#include "platform/fs.h"
#include "platform/os_error.h"
#include "platform/service_slot.h"

namespace brenvo {
namespace {

ServiceSlot<Registry> g_registry_override;

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFiletimeUnixEpoch = 116444736000000000LL;

void append_hex_byte(std::string& out, std::uint8_t b) {
    static const char* digits = "0123456789abcdef";
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
}

std::string escape_reg_string(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The export writes a REG_SZ as text only when that text reads back to the
// same bytes: one terminating NUL, no other NUL, no line break.
bool reg_sz_as_text(const std::vector<std::uint8_t>& data, std::string* text) {
    if (data.size() < 2 || data.size() % 2 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)
        return false;
    *text = utf16le_bytes_to_utf8(data.data(), data.size() - 2);
    if (text->find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) return false;
    return utf8_to_utf16le_bytes(*text, true) == data;
}

std::size_t utf16_length(std::string_view s) {
    return utf8_to_utf16(s).size();
}

std::string value_line(const RegistryValue& v) {
    std::string line = v.name.empty() ? "@=" : "\"" + escape_reg_string(v.name) + "\"=";
    if (v.type == regtype::kSz) {
        std::string text;
        if (reg_sz_as_text(v.data, &text)) return line + "\"" + escape_reg_string(text) + "\"";
    }
    if (v.type == regtype::kDword && v.data.size() == 4) {
        line += "dword:";
        for (int i = 3; i >= 0; --i) append_hex_byte(line, v.data[static_cast<std::size_t>(i)]);
        return line;
    }
    // Hex data, wrapped as regedit wraps it: a line is ended with "\" once it
    // reaches 77 columns and the next one starts with two blanks.
    std::size_t column = utf16_length(line);
    std::string type_text = "hex:";
    if (v.type != regtype::kBinary) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        type_text = buf;
    }
    line += type_text;
    column += type_text.size();
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        append_hex_byte(line, v.data[i]);
        if (i + 1 == v.data.size()) break;
        line += ',';
        column += 3;
        if (column >= 77) {
            line += "\\\r\n  ";
            column = 2;
        }
    }
    return line;
}

void append_key(std::string& out, const RegistryTree& t, std::string_view hive) {
    out += '[';
    out += hive;
    if (!t.path.empty()) {
        out += '\\';
        out += t.path;
    }
    out += "]\r\n";
    for (const auto& v : t.values) {
        out += value_line(v);
        out += "\r\n";
    }
    out += "\r\n";
    for (const auto& s : t.subkeys) append_key(out, s, hive);
}

}  // namespace

Registry& registry() {
    return g_registry_override.or_else(system_registry);
}

void set_registry_for_testing(Registry* r) {
    g_registry_override.install(r);
}

std::string_view registry_root_label(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::Hkcu:
            return "HKCU";
        case RegistryRoot::Hklm64:
            return "HKLM64";
        case RegistryRoot::Hklm32:
            return "HKLM32";
    }
    return "HKCU";
}

std::string_view registry_hive_name(RegistryRoot root) {
    return root == RegistryRoot::Hkcu ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::uint64_t filetime_from_time_point(std::chrono::system_clock::time_point t) {
    const auto ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count() / 100;
    const std::int64_t ft = ticks + kFiletimeUnixEpoch;
    return ft < 0 ? 0 : static_cast<std::uint64_t>(ft);
}

RegistryBatch::RegistryBatch(Registry& store) : store_(store) {
    store_.begin_batch();
}

RegistryBatch::~RegistryBatch() {
    if (open_) store_.abandon_batch();
}

int RegistryBatch::commit() {
    if (!open_) return result_;
    open_ = false;
    result_ = store_.commit_batch();
    return result_;
}

std::string RegistryKey::child_path(std::string_view subpath) const {
    if (path_.empty()) return std::string(subpath);
    if (subpath.empty()) return path_;
    return path_ + "\\" + std::string(subpath);
}

RegResult<RegistryKey> RegistryKey::open_subkey(std::string_view subpath, RegistryAccess access) const {
    if (!store_) return RegResult<RegistryKey>::failure(oserr::kInvalidHandle);
    return open_registry_key(*store_, root_, child_path(subpath), access);
}

RegResult<RegistryKey> RegistryKey::create_subkey(std::string_view subpath) const {
    if (!store_) return RegResult<RegistryKey>::failure(oserr::kInvalidHandle);
    if (access_ != RegistryAccess::Write) return RegResult<RegistryKey>::failure(oserr::kAccessDenied);
    return create_registry_key(*store_, root_, child_path(subpath));
}

int RegistryKey::delete_tree(std::string_view subpath) const {
    if (!store_) return oserr::kInvalidHandle;
    if (access_ != RegistryAccess::Write) return oserr::kAccessDenied;
    return store_->delete_tree(root_, child_path(subpath));
}

RegResult<RegistryValue> RegistryKey::query_value(std::string_view name) const {
    if (!store_) return RegResult<RegistryValue>::failure(oserr::kInvalidHandle);
    return store_->query_value(root_, path_, name);
}

int RegistryKey::set_value(std::string_view name, std::uint32_t type,
                           const std::vector<std::uint8_t>& data) const {
    if (!store_) return oserr::kInvalidHandle;
    if (access_ != RegistryAccess::Write) return oserr::kAccessDenied;
    return store_->set_value(root_, path_, name, type, data);
}

int RegistryKey::set_string(std::string_view name, std::string_view text) const {
    return set_value(name, regtype::kSz, reg_sz_data(text));
}

int RegistryKey::set_dword(std::string_view name, std::uint32_t value) const {
    return set_value(name, regtype::kDword, reg_dword_data(value));
}

int RegistryKey::delete_value(std::string_view name) const {
    if (!store_) return oserr::kInvalidHandle;
    if (access_ != RegistryAccess::Write) return oserr::kAccessDenied;
    return store_->delete_value(root_, path_, name);
}

RegResult<std::string> RegistryKey::enum_subkey(std::uint32_t index) const {
    if (!store_) return RegResult<std::string>::failure(oserr::kInvalidHandle);
    return store_->enum_subkey(root_, path_, index);
}

RegResult<RegistryValue> RegistryKey::enum_value(std::uint32_t index) const {
    if (!store_) return RegResult<RegistryValue>::failure(oserr::kInvalidHandle);
    return store_->enum_value(root_, path_, index);
}

RegResult<RegistryKeyInfo> RegistryKey::info() const {
    if (!store_) return RegResult<RegistryKeyInfo>::failure(oserr::kInvalidHandle);
    return store_->query_info(root_, path_);
}

RegResult<RegistryKey> open_registry_key(Registry& store, RegistryRoot root, std::string_view path,
                                         RegistryAccess access) {
    if (int err = store.check_key(root, path, access)) return RegResult<RegistryKey>::failure(err);
    std::string p(path);
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return {0, RegistryKey(&store, root, std::move(p), access)};
}

RegResult<RegistryKey> open_registry_key(RegistryRoot root, std::string_view path, RegistryAccess access) {
    return open_registry_key(registry(), root, path, access);
}

RegResult<RegistryKey> create_registry_key(Registry& store, RegistryRoot root, std::string_view path) {
    bool created = false;
    if (int err = store.create_key(root, path, &created)) return RegResult<RegistryKey>::failure(err);
    std::string p(path);
    if (!p.empty() && p.back() == '\\') p.pop_back();
    return {0, RegistryKey(&store, root, std::move(p), RegistryAccess::Write)};
}

RegResult<RegistryKey> create_registry_key(RegistryRoot root, std::string_view path) {
    return create_registry_key(registry(), root, path);
}

std::vector<std::uint8_t> reg_sz_data(std::string_view text) {
    return utf8_to_utf16le_bytes(text, true);
}

std::vector<std::uint8_t> reg_multi_sz_data(const std::vector<std::string>& items) {
    std::vector<std::uint8_t> out;
    for (const auto& item : items) {
        std::vector<std::uint8_t> part = utf8_to_utf16le_bytes(item, true);
        out.insert(out.end(), part.begin(), part.end());
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> reg_dword_data(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

std::vector<std::uint8_t> reg_qword_data(std::uint64_t v) {
    std::vector<std::uint8_t> out(8);
    for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return out;
}

std::string format_registry_export(const RegistryTree& tree, RegistryRoot root) {
    std::string out = "Windows Registry Editor Version 5.00\r\n\r\n";
    append_key(out, tree, registry_hive_name(root));
    return out;
}

RegResult<std::string> export_registry_text(Registry& store, RegistryRoot root, std::string_view path) {
    RegResult<RegistryTree> tree = store.read_tree(root, path);
    if (!tree.ok()) return RegResult<std::string>::failure(tree.error);
    return {0, format_registry_export(tree.value, root)};
}

int export_registry_file(Registry& store, RegistryRoot root, std::string_view path,
                         const std::filesystem::path& file) {
    RegResult<std::string> text = export_registry_text(store, root, path);
    if (!text.ok()) return text.error;
    return write_registry_export_file(text.value, file);
}

int write_registry_export_file(std::string_view text, const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    std::vector<std::uint8_t> body = utf8_to_utf16le_bytes(text, false);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const auto error = fs::replace_file_contents(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return error ? error->code : 0;
}

}  // namespace brenvo
