#include "core/registry_read.h"

#include "base/unicode.h"
#include "platform/os_error.h"

namespace brenvo {

std::string read_registry_string(const RegistryKey& key, std::string_view name) {
    RegResult<RegistryValue> r = key.query_value(name);
    if (!r.ok()) return {};
    const RegistryValue& v = r.value;
    if (v.type != regtype::kSz && v.type != regtype::kExpandSz && v.type != regtype::kMultiSz) return {};
    std::string text = utf16le_bytes_to_utf8(v.data.data(), v.data.size());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (v.type == regtype::kMultiSz) {
        for (char& c : text)
            if (c == '\0') c = '\n';
    }
    return text;
}

std::optional<std::uint32_t> read_registry_dword(const RegistryKey& key, std::string_view name) {
    RegResult<RegistryValue> r = key.query_value(name);
    if (!r.ok() || r.value.data.size() != 4) return std::nullopt;
    const auto& d = r.value.data;
    if (r.value.type == regtype::kDword)
        return static_cast<std::uint32_t>(d[0]) | (static_cast<std::uint32_t>(d[1]) << 8) |
               (static_cast<std::uint32_t>(d[2]) << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    if (r.value.type == regtype::kDwordBigEndian)
        return static_cast<std::uint32_t>(d[3]) | (static_cast<std::uint32_t>(d[2]) << 8) |
               (static_cast<std::uint32_t>(d[1]) << 16) | (static_cast<std::uint32_t>(d[0]) << 24);
    return std::nullopt;
}

std::optional<std::string> next_subkey_name(SubkeyEnumeration& e) {
    while (!e.done_) {
        RegResult<std::string> r = e.key_.enum_subkey(e.index_++);
        if (r.ok()) return r.value;
        // The end, or a key that no longer exists: every further index would
        // fail the same way, so skipping would never finish.
        if (r.error == regerr::kNoMoreItems || r.error == oserr::kFileNotFound ||
            r.error == oserr::kInvalidHandle) {
            e.done_ = true;
            continue;
        }
        // Skip only indexes the key still has: a key that fails every call
        // (an unreadable store) would otherwise be walked up to 2^32.
        RegResult<RegistryKeyInfo> info = e.key_.info();
        if (!info.ok() || e.index_ >= info.value.subkey_count) e.done_ = true;
    }
    return std::nullopt;
}

}  // namespace brenvo
