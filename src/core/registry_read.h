#pragma once
// Reading registry values the way every feature reads them: lenient, with a
// neutral result for anything missing or of the wrong kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace brenvo {

// REG_SZ, REG_EXPAND_SZ (not expanded) or REG_MULTI_SZ (its separating NULs
// become "\n"), decoded from UTF-16 with invalid units replaced and trailing
// NULs removed. Empty when the value is missing, of another type or unreadable.
std::string read_registry_string(const RegistryKey& key, std::string_view name);

// REG_DWORD (little-endian) or REG_DWORD_BIG_ENDIAN with exactly 4 bytes of
// data; absent otherwise.
std::optional<std::uint32_t> read_registry_dword(const RegistryKey& key, std::string_view name);

// The subkeys of an open key, in registry order.
class SubkeyEnumeration {
public:
    explicit SubkeyEnumeration(RegistryKey key) : key_(std::move(key)) {}

private:
    friend std::optional<std::string> next_subkey_name(SubkeyEnumeration& e);
    RegistryKey key_;
    std::uint32_t index_ = 0;
    bool done_ = false;
};

// The next subkey name; a name that cannot be read is skipped. Absent at the
// end, and once the key itself is gone.
std::optional<std::string> next_subkey_name(SubkeyEnumeration& e);

}  // namespace brenvo
